# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all): a strong
# stack protector, checked libc calls, position-independent programs and relocations that are
# bound at start and then read-only.
option(PIXVA_HARDENING "Build with Debian's hardening flags (not with PIXVA_FUZZ)" ON)

if(PIXVA_HARDENING AND NOT PIXVA_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # The checked calls need the optimizer: at -O0 the define only earns a warning. A define the
  # caller's flags bring already is left alone, it would be redefined otherwise.
  if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
