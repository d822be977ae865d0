// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for files of one folder to change (inotify), or for Ctrl+C.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pixva {

class FolderWatch {
  public:
    /// Watches the files of `folder` being written, moved in or out, or removed.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isOpen() const { return inotify_ >= 0; }

    enum class Wait { Changed, Interrupted, Failed };
    /// Blocks until a file whose name `matters` accepts has changed and the folder has then
    /// been quiet for `settle`, or until SIGINT or SIGTERM arrives; those two are held back
    /// only while it waits, so that a build they interrupt still cleans up after itself.
    Wait waitForChange(const std::function<bool(std::string_view)>& matters,
                       std::chrono::milliseconds settle = std::chrono::milliseconds(150));

  private:
    int inotify_ = -1;
};

} // namespace pixva
