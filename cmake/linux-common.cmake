# Cross build for Linux with Debian's cross compilers, against the target
# architecture's unixODBC installed through multiarch (headers in
# /usr/include/<triplet>, libraries in /usr/lib/<triplet>). The toolchain
# file that includes this sets PELQUIN_LINUX_PROCESSOR, PELQUIN_LINUX_GNU
# (the compilers' prefix) and PELQUIN_LINUX_MULTIARCH (Debian's triplet).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PELQUIN_LINUX_PROCESSOR})
set(PELQUIN_TOOLCHAIN_PROCESSOR ${PELQUIN_LINUX_PROCESSOR})
set(CMAKE_C_COMPILER ${PELQUIN_LINUX_GNU}-gcc)
set(CMAKE_CXX_COMPILER ${PELQUIN_LINUX_GNU}-g++)
# Searched first under /usr/lib/<triplet>; the build machine's own folders
# (x86_64-linux-gnu on amd64) are never searched, and neither is its
# odbc_config, which names its own library.
set(CMAKE_LIBRARY_ARCHITECTURE ${PELQUIN_LINUX_MULTIARCH})
string(REGEX REPLACE "^i[3-6]86$" "i386" pelquin_host_cpu "${CMAKE_HOST_SYSTEM_PROCESSOR}")
set(pelquin_host_multiarch ${pelquin_host_cpu}-linux-gnu)
if(NOT pelquin_host_multiarch STREQUAL PELQUIN_LINUX_MULTIARCH)
  set(CMAKE_IGNORE_PATH /usr/lib/${pelquin_host_multiarch} /lib/${pelquin_host_multiarch}
                        /usr/include/${pelquin_host_multiarch})
endif()
set(ODBC_CONFIG OFF CACHE FILEPATH "odbc_config is the host's")
