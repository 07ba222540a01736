# Cross build for Linux with Debian's cross compilers, against the target
# architecture's unixODBC installed through multiarch (headers in
# /usr/include/<triplet>, libraries in /usr/lib/<triplet>). The toolchain
# file that includes this sets PELQUIN_LINUX_PROCESSOR, PELQUIN_LINUX_GNU
# (the compilers' prefix) and PELQUIN_LINUX_MULTIARCH (Debian's triplet).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PELQUIN_LINUX_PROCESSOR})
set(CMAKE_C_COMPILER ${PELQUIN_LINUX_GNU}-gcc)
set(CMAKE_CXX_COMPILER ${PELQUIN_LINUX_GNU}-g++)
# Searched first under /usr/lib/<triplet>; the host's own folder is never
# searched, and neither is the host's odbc_config, which names the host's
# library.
set(CMAKE_LIBRARY_ARCHITECTURE ${PELQUIN_LINUX_MULTIARCH})
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
set(ODBC_CONFIG OFF CACHE FILEPATH "odbc_config is the host's")
