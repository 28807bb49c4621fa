# SPDX-License-Identifier: MIT
# toolchain-arm64.cmake - the cross build for 64-bit Arm (aarch64) Linux with
# Debian's cross compiler (g++-aarch64-linux-gnu), against the arm64 root
# GLOBE_ARM64_SYSROOT that tools/make-arm64-sysroot makes; its programs and
# tests run under qemu-user's qemu-aarch64, with that root for their
# libraries. `make arm64` passes both:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=tools/toolchain-arm64.cmake -DGLOBE_ARM64_SYSROOT=ROOT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Installed in /usr, the libraries go where Debian's arm64 ones are, as
# GNUInstallDirs places them only when not cross-compiling.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

# The checks' own builds read the toolchain again, with the root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLOBE_ARM64_SYSROOT)
if(NOT IS_DIRECTORY "${GLOBE_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "GLOBE_ARM64_SYSROOT ('${GLOBE_ARM64_SYSROOT}') is no arm64 root: make one with "
                      "tools/make-arm64-sysroot ROOT")
endif()
set(CMAKE_SYSROOT "${GLOBE_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${GLOBE_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)   # the tools the build runs are this machine's
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${GLOBE_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${GLOBE_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${GLOBE_ARM64_SYSROOT}/usr/share/pkgconfig")

# Every program the build or its tests run, through the emulator, its
# loader and libraries taken from the root.
find_program(GLOBE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${GLOBE_QEMU_AARCH64};-L;${GLOBE_ARM64_SYSROOT}")
