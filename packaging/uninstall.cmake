# SPDX-License-Identifier: MIT
# uninstall.cmake - takes away what an install of this build to PREFIX (under
# $DESTDIR, if set) puts there: it installs to a scratch folder to learn the
# files, removes each from the real place, then the folders they leave
# empty, but for a prefix's standard ones: bin, include, lib, share and
# share/man are the system's (Debian makes them in /usr/local, and links
# /usr/local/man to share/man).
#   cmake -DGLOBE_BUILD=BUILD -DGLOBE_PREFIX=PREFIX -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_ABSOLUTE "${GLOBE_PREFIX}" OR NOT IS_DIRECTORY "${GLOBE_BUILD}")
  message(FATAL_ERROR "uninstall: give -DGLOBE_BUILD=a build folder and -DGLOBE_PREFIX=an absolute folder")
endif()
get_filename_component(GLOBE_BUILD "${GLOBE_BUILD}" ABSOLUTE)   # from the current folder
cmake_path(SET prefix NORMALIZE "${GLOBE_PREFIX}/")
string(REGEX REPLACE "/$" "" prefix "${prefix}")   # "" for /
set(root "$ENV{DESTDIR}${prefix}")

set(scratch "${GLOBE_BUILD}/uninstall-scratch")
file(REMOVE_RECURSE "${scratch}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${scratch}"
                        ${CMAKE_COMMAND} --install "${GLOBE_BUILD}" --prefix "${GLOBE_PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uninstall: could not list the files of an install from ${GLOBE_BUILD}")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${scratch}${prefix}" "${scratch}${prefix}/*")
file(REMOVE_RECURSE "${scratch}")

set(removed 0)
set(folders "")
foreach(file IN LISTS files)
  set(path "${root}/${file}")
  if((EXISTS "${path}" OR IS_SYMLINK "${path}") AND NOT IS_DIRECTORY "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    math(EXPR removed "${removed} + 1")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder)
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

set(standard bin include lib share share/man)
# Deepest first, so that a folder's own empty folders are gone before it.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  set(path "${root}/${folder}")
  if(NOT folder IN_LIST standard AND IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(GLOB left LIST_DIRECTORIES true "${path}/*" "${path}/.*")
    if(NOT left)
      message(STATUS "Removing: ${path}/")
      execute_process(COMMAND rmdir "${path}")   # rmdir: never a folder that is not empty
    endif()
  endif()
endforeach()
message(STATUS "Removed ${removed} files of globe from ${root}/")
