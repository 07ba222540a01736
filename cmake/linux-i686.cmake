# Cross build for 32-bit x86 Linux (Debian's i386).
set(PELQUIN_LINUX_PROCESSOR i686)
set(PELQUIN_LINUX_GNU i686-linux-gnu)
set(PELQUIN_LINUX_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
