// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A library opened at run time by its versioned soname, for what only some commands need:
// linked into every process it would be loaded, with its own dependencies, by every run.

namespace pixva {

class SharedLibrary {
  public:
    /// Opens `soname`, e.g. "libcups.so.2"; the library stays loaded for the process.
    explicit SharedLibrary(const char* soname);

    /// Points `function` at the library's symbol `name`; a missing one makes it incomplete.
    template <typename Function> SharedLibrary& bind(const char* name, Function& function) {
        function = reinterpret_cast<Function>(symbol(name));
        complete_ = complete_ && function != nullptr;
        return *this;
    }

    /// Opened, and every symbol bound so far was found.
    bool complete() const { return handle_ != nullptr && complete_; }

  private:
    void* symbol(const char* name) const;

    void* handle_;
    bool complete_ = true;
};

/// The functions `load` binds into an `Api`, loaded once on first use; nullptr when `load`
/// found the library or one of its symbols missing.
template <typename Api, bool (*load)(Api&)> const Api* loadedOnce() {
    static Api api;
    static const bool loaded = load(api); // the library stays loaded for the process
    return loaded ? &api : nullptr;
}

} // namespace pixva
