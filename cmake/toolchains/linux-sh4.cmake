# Linux on sh4 with Debian's cross compiler (g++-sh4-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR sh4)
set(CMAKE_CXX_COMPILER sh4-linux-gnu-g++)
