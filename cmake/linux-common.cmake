# Cross build for Linux with Debian's cross compilers, against the target
# architecture's unixODBC installed through multiarch (headers in
# /usr/include/<triplet>, libraries in /usr/lib/<triplet>). The toolchain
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
