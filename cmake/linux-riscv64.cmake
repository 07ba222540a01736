# Cross build for 64-bit RISC-V Linux (Debian's riscv64), an architecture of
# Debian 13 and not of Debian 12.
set(PELQUIN_LINUX_TREE linux-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-common.cmake)
