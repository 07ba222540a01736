# Cross build for 32-bit Arm Linux with the soft-float ABI (Debian's armel),
# for the ARMv5 boards that armhf's ARMv7 and hard float leave out.
set(PELQUIN_LINUX_TREE linux-armel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
