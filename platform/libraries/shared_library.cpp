// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/libraries/shared_library.hpp"

#include <dlfcn.h>

namespace pixva {

// Opens a library, resolving its undefined symbols at once, and looks up names in it; failure
// gives null.
SharedLibrary::SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::symbol(const char* name) const {
    // In glibc a null handle equals RTLD_DEFAULT, so dlsym would search the libraries already
    // loaded instead of failing.
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace pixva
