# Cross build for 64-bit Arm Linux (Debian's arm64).
set(PELQUIN_LINUX_TREE linux-arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
