# SPDX-License-Identifier: MIT
# deb_strip.cmake - run by CPack on the packages' files once staged, before
# they are packed: strips them as Debian strips its own. Programs lose their
# symbols, static libraries their debugging information (keeping what a
# link needs), and both the compiler's .comment and .note sections.
# In: CPACK_TEMPORARY_DIRECTORY (the staged files), CPACK_GLOBE_STRIP.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 8 HEX)
  if(file MATCHES "\\.a$" AND magic STREQUAL "213c617263683e0a")   # !<arch>
    set(how --strip-debug --enable-deterministic-archives)
  elseif(magic MATCHES "^7f454c46")   # an ELF program
    set(how --strip-all)
  else()
    continue()
  endif()
  execute_process(COMMAND "${CPACK_GLOBE_STRIP}" ${how} --remove-section=.comment --remove-section=.note "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
