# Linux on hppa with Debian's cross compiler (g++-hppa-linux-gnu), run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(CMAKE_CXX_COMPILER hppa-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-hppa -L /usr/hppa-linux-gnu)
