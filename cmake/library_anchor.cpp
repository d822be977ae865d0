// Keeps a folder library well-formed while its folder holds no source yet.
