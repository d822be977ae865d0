// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/file_name_case.hpp"

#include "platform/directory_search.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace pixva {

namespace {
char foldLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

std::string foldedName(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), foldLetter);
    return out;
}

bool namesEqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldLetter(a[i]) != foldLetter(b[i]))
            return false;
    }
    return true;
}

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string findFileIgnoringCase(const std::string& fileName) {
    if (isRegularFile(fileName))
        return fileName;
    // Wildcards in a stored name must not widen the search to other files.
    if (fileName.find_first_of("*?") != std::string::npos)
        return {};
    // The search lists bare names; a name with a folder keeps its folder.
    const auto slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
    const std::string_view bareName = std::string_view(fileName).substr(folder.size());
    const DirectorySearch search;
    std::string match;
    for (const FoundFile& found : search.find(fileName)) {
        if (!namesEqualFolded(found.name, bareName))
            continue;
        // Two spellings of one DOS name: neither is more the one meant than the other.
        if (!match.empty())
            return {};
        match = folder + found.name;
    }
    return match;
}

FolderListing::FolderListing(std::string folder) : folder_(std::move(folder)) {
    for (const FoundFile& found : DirectorySearch().find(folder_ + "*"))
        add(found.name);
}

std::string FolderListing::find(std::string_view bareName) const {
    const auto entry = byFoldedName_.find(foldedName(bareName));
    if (entry != byFoldedName_.end()) {
        const std::vector<std::string>& spellings = entry->second;
        if (std::find(spellings.begin(), spellings.end(), bareName) != spellings.end())
            return folder_ + std::string(bareName);
        // Two spellings of one DOS name: neither is more the one meant than the other.
        if (spellings.size() == 1)
            return folder_ + spellings.front();
        return {};
    }
    // The listing leaves out hidden files; one spelt exactly is still found.
    const std::string path = folder_ + std::string(bareName);
    if (bareName.starts_with('.') && isRegularFile(path))
        return path;
    return {};
}

void FolderListing::add(std::string_view bareName) {
    std::vector<std::string>& spellings = byFoldedName_[foldedName(bareName)];
    if (std::find(spellings.begin(), spellings.end(), bareName) == spellings.end())
        spellings.emplace_back(bareName);
}

std::string resolveExistingFile(const std::string& name) {
    std::string found = findFileIgnoringCase(name);
    return found.empty() ? name : found;
}

bool isWriteProtected(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace pixva
