# Cross build for 64-bit IBM Z Linux (Debian's s390x), big-endian.
set(PELQUIN_LINUX_TREE linux-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
