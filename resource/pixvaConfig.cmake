# SPDX-License-Identifier: MIT
# find_package(pixva CONFIG) gives the archive reader as the target pixva::archive.
include("${CMAKE_CURRENT_LIST_DIR}/pixvaTargets.cmake")
