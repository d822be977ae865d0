#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one build folder with one C++ compiler:
#   scripts/build.sh FOLDER COMPILER [CMAKE OPTION...]     e.g. scripts/build.sh build-clang clang++
# The C compiler is the C++ compiler's sibling. CI=true makes compiler warnings errors;
# PIXVA_JOBS sets the number of parallel compiler runs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$1 cxx=$2
shift 2
case "$cxx" in
    clang++*) cc=${cxx/clang++/clang} ;;
    g++*) cc=${cxx/g++/gcc} ;;
    *) cc=cc ;;
esac
werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi

cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_COMPILER="$cc" -DPIXVA_WERROR="$werror" "$@" >/dev/null
cmake --build "$folder" -j "${PIXVA_JOBS:-$(nproc)}"
