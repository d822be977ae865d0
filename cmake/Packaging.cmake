# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB makes two packages: pixva (the programs, their manual pages, completions and
# documentation) and pixva-dev (the archive reader with its pkg-config file, CMake package
# configuration, format description and example). The reader is a header of its own, so
# pixva-dev needs nothing of pixva.
set(PIXVA_MAINTAINER "PixelVaultMaker for Linux <maintainers@pixelvaultmaker.org>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(PIXVA_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# Each package's copyright file and changelog, made from the templates of packaging/debian
# without their licence line. Plain installations carry LICENSE and LICENSES/ instead.
set(debian_dir ${PROJECT_BINARY_DIR}/packaging/debian)
foreach(name copyright changelog lintian-overrides)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/${name}.in template)
  string(REGEX REPLACE "^# SPDX-License-Identifier:[^\n]*\n" "" template "${template}")
  file(CONFIGURE OUTPUT ${debian_dir}/${name} CONTENT "${template}" @ONLY)
endforeach()
# The programs' texts are German: lintian's English spelling list does not apply to them.
file(READ ${debian_dir}/lintian-overrides common_overrides)
file(WRITE ${debian_dir}/lintian-overrides-pixva "${common_overrides}"
     "# The programs speak German, as their files and screens do.\n"
     "spelling-error-in-binary Programm Program [usr/bin/pixva]\n")
file(WRITE ${debian_dir}/lintian-overrides-pixva-dev "${common_overrides}")
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${debian_dir}/changelog
                           ${debian_dir}/changelog.Debian
                   COMMAND ${GZIP_EXECUTABLE} -9nf ${debian_dir}/changelog.Debian
                   DEPENDS ${debian_dir}/changelog VERBATIM)
add_custom_target(pixva_debian_changelog ALL DEPENDS ${debian_dir}/changelog.Debian.gz)

# The packages' own files are components of their own, so that neither an installation of
# everything nor one of the archive component installs them.
function(pixva_debian_files component package docdir)
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.Debian.gz DESTINATION ${docdir}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${debian_dir}/lintian-overrides-${package} RENAME ${package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endfunction()
# One package a group: pixva of the programs, pixva-dev of the archive reader.
set(CPACK_DEBIAN_PIXVA_PACKAGE_NAME pixva)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME pixva-dev)
set(CPACK_COMPONENT_PROGRAMS_GROUP pixva)
set(CPACK_COMPONENT_PROGRAMS_DEBIAN_GROUP pixva)
set(CPACK_COMPONENT_ARCHIVE_GROUP dev)
set(CPACK_COMPONENT_ARCHIVE_DEBIAN_GROUP dev)
pixva_debian_files(programs_debian ${CPACK_DEBIAN_PIXVA_PACKAGE_NAME} ${CMAKE_INSTALL_DOCDIR})
pixva_debian_files(archive_debian ${CPACK_DEBIAN_DEV_PACKAGE_NAME} ${PIXVA_INSTALL_DEV_DOCDIR})

# cpack strips the programs; as Debian's own packages they lose the compilers' notes as well.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program \"$<TARGET_FILE_NAME:pixva>\" \"$<TARGET_FILE_NAME:pixva-cli>\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
" COMPONENT programs)

set(CPACK_PACKAGE_NAME pixva)
set(CPACK_PACKAGE_VENDOR "PixelVaultMaker for Linux")
set(CPACK_PACKAGE_CONTACT ${PIXVA_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs programs_debian archive archive_debian)
# The installation runs with the packaged prefix and a staging DESTDIR, so files that name
# their prefix, as pixva.pc does, name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# Descriptions: the synopsis, then lines of at most 80 columns.
set(CPACK_DEBIAN_PIXVA_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PIXVA_DESCRIPTION
    "packs 256-colour sprites into a resource and maintains it in a text screen
pixva packs the 256-colour BMP sprites of one directory into a sprite archive
and lets you browse and maintain it in an 80x25 colour text screen; pixva-cli
does the same for scripts and Makefiles.")
# The shared libraries the programs link come from dpkg-shlibdeps. Those loaded only when
# needed are named by hand: libcups2 when a report is printed, libimagequant0 when a picture
# is quantised, libchafa0 (1.6 for chafa_canvas_print) when pixva-cli shows on a terminal,
# libgif7 when an animation is exported.
set(CPACK_DEBIAN_PIXVA_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PIXVA_PACKAGE_DEPENDS
    "libcups2, libimagequant0 (>= 2.11.10), libchafa0 (>= 1.6.0), libgif7 (>= 5.1)")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS pixva)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "single-file C reader of PixelVaultMaker sprite archives
pixva_archive.h reads the sprite archives that pixva builds: it opens an
archive from a file or from memory, finds images by index or name and reads
pixels and palettes, checking every offset and size against the archive's
length. A game copies it or finds it with pkg-config or with CMake's
find_package(pixva) as the target pixva::archive. The archive format and an
example reader are in /usr/share/doc/pixva-dev.")
include(CPack)
