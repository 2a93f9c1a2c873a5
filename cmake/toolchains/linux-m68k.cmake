# Linux on m68k with Debian's cross compiler (g++-m68k-linux-gnu), run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(CMAKE_CXX_COMPILER m68k-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-m68k -L /usr/m68k-linux-gnu)
