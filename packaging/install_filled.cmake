# SPDX-License-Identifier: MIT
# install_filled.cmake - run while installing, once for each template: fills
# in the paths of the install being made and installs the result. Those
# paths are only known then: `cmake --install --prefix` and CPack choose
# their own prefix, and DESTDIR is never part of them.
#
# In: GLOBE_TEMPLATE (NAME.in), GLOBE_DESTINATION (a folder of the prefix),
# GLOBE_NAME (the file's name there, to which GLOBE_COMPRESS adds .gz),
# GLOBE_WORK (a scratch folder of the build), GLOBE_VERSION, the Debian
# packages' GLOBE_DEB_VERSION and GLOBE_MAINTAINER, the relative install
# folders GLOBE_BINDIR (of plasmaglobe and rawglobe), GLOBE_LIBDIR,
# GLOBE_INCLUDEDIR, GLOBE_DATADIR, GLOBE_HACKDIR (where the screensaver hack
# goes), and GLOBE_DISPLAYS_MAN, the manual pages' shared sections.
# PREFIX/ as PREFIX, and / (which arrives as "") as /.
cmake_path(SET GLOBE_PREFIX NORMALIZE "/${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" GLOBE_PREFIX "${GLOBE_PREFIX}")
foreach(dir BINDIR LIBDIR INCLUDEDIR DATADIR HACKDIR)
  cmake_path(APPEND GLOBE_PREFIX "${GLOBE_${dir}}" OUTPUT_VARIABLE GLOBE_FULL_${dir})
endforeach()
set(GLOBE_SAMPLE "${GLOBE_FULL_DATADIR}/globe/earth")
# For a manual page's filled text: the same paths with a break point after
# each slash, so that a long prefix wraps instead of overflowing the line.
string(REPLACE "/" "/\\:" GLOBE_MAN_SAMPLE "${GLOBE_SAMPLE}")
string(REPLACE "/" "/\\:" GLOBE_MAN_DATADIR "${GLOBE_FULL_DATADIR}")
string(REPLACE "/" "/\\:" GLOBE_MAN_HACKDIR "${GLOBE_FULL_HACKDIR}")
# The hack as a line of ~/.xscreensaver runs it: by its name from the folder
# XScreenSaver looks in for hacks, else by its full path.
if(GLOBE_FULL_HACKDIR STREQUAL "/usr/libexec/xscreensaver")
  set(GLOBE_HACK_COMMAND globesaver)
else()
  set(GLOBE_HACK_COMMAND "${GLOBE_FULL_HACKDIR}/globesaver")
endif()

# One scratch folder for each destination, so that installs to different
# places from one build never share a file.
string(MD5 place "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(file "${GLOBE_WORK}/${place}/${GLOBE_DESTINATION}/${GLOBE_NAME}")
configure_file("${GLOBE_TEMPLATE}" "${file}" @ONLY)
if(GLOBE_COMPRESS)
  # As Debian's packages have them: the most compression, no name or time
  # inside, so the same text always gives the same bytes.
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  set(file "${file}.gz")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${GLOBE_DESTINATION}" TYPE FILE FILES "${file}")
