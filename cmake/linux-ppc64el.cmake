# Cross build for 64-bit little-endian POWER Linux (Debian's ppc64el).
set(PELQUIN_LINUX_TREE linux-ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
