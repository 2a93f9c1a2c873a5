# The traceback uses the libbacktrace that ships with GCC (package libgcc-N-dev,
# or libgcc-N-dev-ARCH-cross for a cross compiler). The Windows targets' GCC
# ships none: it is built from GCC's source, as for m68k, and reads the DWARF
# of the PE image (so the system's dbghelp, which reads none, is not needed).
# Ask the compiler where it is: clang finds the same GCC installation. The
# paths come from the compiler, not from a search, so a cross toolchain's find
# root cannot redirect them, and a cross build never takes the host's archive.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE _bt_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT CMAKE_CROSSCOMPILING AND NOT (IS_ABSOLUTE "${_bt_lib}" AND EXISTS "${_bt_lib}"))
  execute_process(COMMAND gcc -print-file-name=libbacktrace.a
                  OUTPUT_VARIABLE _bt_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(IS_ABSOLUTE "${_bt_lib}" AND EXISTS "${_bt_lib}")
  get_filename_component(_bt_dir "${_bt_lib}" DIRECTORY)
  set(BACKTRACE_HEADER "${_bt_dir}/include/backtrace.h")
else()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
                  OUTPUT_VARIABLE _gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9]+" _gcc_major "${_gcc_version}")
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE _triple OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Some targets' GCC ships none (m68k): the same library is built for the
    # target from GCC's own source, as Debian's gcc-N-source package has it.
    file(GLOB _gcc_source "/usr/src/gcc-${_gcc_major}/gcc-*.tar.xz")
    if(_gcc_source)
      include(${CMAKE_CURRENT_LIST_DIR}/backtrace_from_source.cmake)
    endif()
  endif()
endif()
if(NOT (IS_ABSOLUTE "${_bt_lib}" AND EXISTS "${_bt_lib}"))
  if(CMAKE_CROSSCOMPILING)
    # Debian names the cross packages by its architecture names, which are
    # not always the triple's processor.
    set(_debian_arch_of_aarch64-linux-gnu arm64)
    set(_debian_arch_of_arm-linux-gnueabihf armhf)
    set(_debian_arch_of_arm-linux-gnueabi armel)
    set(_debian_arch_of_i686-linux-gnu i386)
    set(_debian_arch_of_x86_64-linux-gnux32 x32)
    set(_debian_arch_of_powerpc64le-linux-gnu ppc64el)
    set(_debian_arch_of_powerpc64-linux-gnu ppc64)
    set(_arch "${_debian_arch_of_${_triple}}")
    if(NOT _arch)
      string(REGEX MATCH "^[^-]+" _arch "${_triple}")
    endif()
    set(_package "libgcc-${_gcc_major}-dev-${_arch}-cross")
    if(NOT _gcc_source)
      set(_package "${_package} (or gcc-${_gcc_major}-source, to build it)")
    endif()
  else()
    set(_package "libgcc-${_gcc_major}-dev")
  endif()
  message(FATAL_ERROR "libbacktrace.a not found for ${CMAKE_CXX_COMPILER}: "
                      "install GCC's development files (apt-get install ${_package})")
endif()
if(NOT EXISTS "${BACKTRACE_HEADER}")
  message(FATAL_ERROR "backtrace.h not found for ${_bt_lib}")
endif()
# Only that one header is exposed: GCC's include folder also holds compiler
# headers that must not shadow clang's own.
set(_bt_inc "${CMAKE_BINARY_DIR}/backtrace-include")
configure_file("${BACKTRACE_HEADER}" "${_bt_inc}/backtrace.h" COPYONLY)
# A target without glibc (Windows) takes uintptr_t from the header the
# library's configure made.
if(BACKTRACE_STDINT_HEADER)
  configure_file("${BACKTRACE_STDINT_HEADER}" "${_bt_inc}/gstdint.h" COPYONLY)
endif()
add_library(libbacktrace STATIC IMPORTED GLOBAL)
set_target_properties(libbacktrace PROPERTIES IMPORTED_LOCATION "${_bt_lib}"
                      INTERFACE_INCLUDE_DIRECTORIES "${_bt_inc}")
