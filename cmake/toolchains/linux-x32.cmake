# Linux on x32 with Debian's cross compiler (g++-x86_64-linux-gnux32).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnux32-g++)
