# Cross build for 64-bit Arm Linux (Debian's arm64).
set(PELQUIN_LINUX_PROCESSOR aarch64)
set(PELQUIN_LINUX_GNU aarch64-linux-gnu)
set(PELQUIN_LINUX_MULTIARCH aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
