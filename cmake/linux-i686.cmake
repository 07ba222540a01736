# Cross build for 32-bit x86 Linux (Debian's i386).
set(PELQUIN_LINUX_TREE linux-i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
