# Cross build for Linux with Debian's cross compilers, against the target
# architecture's unixODBC installed through multiarch (headers in
# /usr/include/<triplet>, libraries in /usr/lib/<triplet>), or unpacked
# into the tree's sysroot where its row's libraries say so. The toolchain
# file that includes this sets PELQUIN_LINUX_TREE; the rest is that tree's
# row of linux-targets.txt.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
pelquin_linux_target(tree "${PELQUIN_LINUX_TREE}" pelquin_target)
if(NOT pelquin_target_tree)
  message(FATAL_ERROR "cmake/linux-targets.txt has no row for the tree ${PELQUIN_LINUX_TREE}")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${pelquin_target_processor})
set(PELQUIN_TOOLCHAIN_PROCESSOR ${pelquin_target_processor})
set(CMAKE_C_COMPILER ${pelquin_target_gnu}-gcc)
set(CMAKE_CXX_COMPILER ${pelquin_target_gnu}-g++)
# Searched first under /usr/lib/<triplet>; the build machine's own folders
# (its row's multiarch, the native tree's) are never searched, and neither
# is its odbc_config, which names its own library.
set(CMAKE_LIBRARY_ARCHITECTURE ${pelquin_target_multiarch})
pelquin_linux_table(pelquin_host_multiarch --native multiarch)
if(NOT pelquin_host_multiarch STREQUAL pelquin_target_multiarch)
  set(CMAKE_IGNORE_PATH /usr/lib/${pelquin_host_multiarch} /lib/${pelquin_host_multiarch}
                        /usr/include/${pelquin_host_multiarch})
endif()
set(ODBC_CONFIG OFF CACHE FILEPATH "odbc_config is the host's")

# A sysroot of the architecture's unpacked libraries, made at the first
# configure step by tools/sysroot.sh and handed to the compiler checks'
# projects, which run this file again elsewhere. The compilers keep their own
# C library (the cross compilers' libc6-dev-ARCH-cross); unixODBC is found in
# the sysroot alone (and the top CMakeLists.txt tells the linker to find
# what its library needs there).
if(pelquin_target_libraries MATCHES "^sysroot")
  if(NOT PELQUIN_SYSROOT)
    set(PELQUIN_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
    execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../tools/sysroot.sh ${PELQUIN_LINUX_TREE}
                            ${PELQUIN_SYSROOT}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "tools/sysroot.sh ${PELQUIN_LINUX_TREE} ${PELQUIN_SYSROOT} failed (${status})")
    endif()
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELQUIN_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH ${PELQUIN_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  # The emulator's -L finds the libraries: no run path into the tree, whose
  # folder would stay in the program's bytes after the install removes it.
  set(CMAKE_SKIP_BUILD_RPATH ON)
  # Where the compiler looks by itself for an installed architecture's
  # headers: unixODBC's configuration header is there.
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${PELQUIN_SYSROOT}/usr/include/${pelquin_target_multiarch})
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${PELQUIN_SYSROOT}/usr/include/${pelquin_target_multiarch})
endif()
