// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh directory per test, removed with everything in it when the test ends.

#include <string>
#include <vector>

namespace pixva::test {

class TempDir {
  public:
    /// Creates a unique directory below $TMPDIR (or /tmp); throws when it cannot.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path() + "/" + name.
    std::string file(const std::string& name) const;

  private:
    std::string path_;
};

/// Makes `directory` the current directory until the end of the scope.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::string& directory);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

  private:
    std::string previous_;
};

/// A temporary directory that is also the current directory while it exists.
class TempWorkDir {
  public:
    TempWorkDir() : chdir_(dir_.path()) {}
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
    ScopedChdir chdir_;
};

/// The names of everything in `folder`, sorted.
std::vector<std::string> filesIn(const std::string& folder);

} // namespace pixva::test
