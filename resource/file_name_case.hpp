// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Image names from a resource file become file names only when they cannot leave the current
// directory.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pixva {

/// True for a name without "/" or "\", not "." or "..", not empty, without control characters.
bool isPlainName(std::string_view name);

/// Equal names, letters a to z compared without regard to case, everything else exactly, as DOS
/// compares names.
bool namesEqualFolded(std::string_view a, std::string_view b);

/// `name` with the letters a to z in capitals: equal for names namesEqualFolded finds equal.
std::string foldedName(std::string_view name);

/// `name` in `folder`; for the current directory ("" or ".") the name as it is.
inline std::string inFolder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder == "." ? name : folder + "/" + name;
}

/// The bitmap of an image in the current directory: the name as stored plus ".bmp".
inline std::string bitmapFileName(std::string_view imageName) {
    return std::string(imageName) + ".bmp";
}

/// The existing file named `fileName`, letters a-z matched whatever their case: the exact
/// spelling first, else the one file of its folder that differs only in letter case; empty when
/// there is none, or more than one and none spelt exactly.
std::string findFileIgnoringCase(const std::string& fileName);

/// The files of one folder by their names in capitals, read from the directory once, so that a
/// command looking up many names lists the folder once rather than once per name. The command
/// adds each file it writes.
class FolderListing {
  public:
    /// `folder` is "" for the current directory, else a path ending in "/".
    explicit FolderListing(std::string folder = {});
    /// What findFileIgnoringCase gives for the file `bareName` of this folder, as far as the
    /// folder was when listed plus the names added since.
    std::string find(std::string_view bareName) const;
    /// A file of the folder that the command has just created.
    void add(std::string_view bareName);
    /// The folder as given, "" or ending in "/".
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::unordered_map<std::string, std::vector<std::string>> byFoldedName_;
};

/// The file to open for a name the user gave, as DOS names are not case-sensitive: the file
/// findFileIgnoringCase finds, else the name itself.
std::string resolveExistingFile(const std::string& name);

/// True when `path` exists and carries no write permission at all: the read-only attribute,
/// which stops the super-user as well.
bool isWriteProtected(const std::string& path);

} // namespace pixva
