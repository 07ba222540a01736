# Cross build for 32-bit Arm Linux with hardware floating point (Debian's
# armhf: ARMv7, as on Raspberry Pi OS's 32-bit image).
set(PELQUIN_LINUX_TREE linux-armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
