// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/directory_search.hpp"

#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace pixva {

namespace {
// Only ASCII letters fold, whatever the locale; bytes of a multibyte character pass unchanged.
char foldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Closes the directory on every way out of find; a copy would close it twice.
class DirectoryHandle {
  public:
    explicit DirectoryHandle(const char* path) : dir_(opendir(path)) {}
    ~DirectoryHandle() {
        if (dir_)
            closedir(dir_);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DIR* get() const { return dir_; }

  private:
    DIR* dir_;
};
} // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
    // Iterative wildcard match with one backtrack point: linear for patterns with one "*".
    std::size_t p = 0, n = 0;
    // The last "*" seen and the place in the name where the text after it is being tried; npos
    // means no "*" yet.
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The "*" takes one more character and the rest is tried again. "*.bmp" on "A.BMP":
            // '.' fails on 'A', so n becomes 1 and ".BMP" matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Left-over "*" match nothing, so "A*" fits "A". "*.*" does not fit "README", since its dot
    // has to be present.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<FoundFile> DirectorySearch::find(std::string_view pattern) const {
    std::vector<FoundFile> found;
    // A pattern with a folder part ("games/GAME.RES") searches that folder.
    std::string folder = ".";
    const auto slash = pattern.rfind('/');
    if (slash != std::string_view::npos) {
        // "/X" searches the root. Wildcards count only after the last slash; the folder part is
        // taken literally.
        folder = slash == 0 ? "/" : std::string(pattern.substr(0, slash));
        pattern.remove_prefix(slash + 1);
    }
    DirectoryHandle dir(folder.c_str());
    if (!dir.get())
        return found;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        // The name is tested first, which spares a stat for each entry that does not match.
        if (name.empty() || name.front() == '.' || !matchesPattern(pattern, name))
            continue;
        struct stat st {};
        // stat follows links: a link counts as the file it points to.
        const std::string path = folder + "/" + entry->d_name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The name is copied because the next readdir may overwrite the entry. It lacks the folder
        // part.
        found.push_back({std::string(name), static_cast<std::uint64_t>(st.st_size),
                         static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino)});
    }
    return found;
}

} // namespace pixva
