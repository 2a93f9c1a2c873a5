# Linux on alpha with Debian's cross compiler (g++-alpha-linux-gnu), run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(CMAKE_CXX_COMPILER alpha-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-alpha -L /usr/alpha-linux-gnu)
