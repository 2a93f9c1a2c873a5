# libbacktrace built for a cross target from GCC's source tarball
# (${_gcc_source}), for a target whose GCC ships no libbacktrace.a: only the
# library's folder and the build files it needs are unpacked, and it is
# configured and built for ${_triple} with the target's C compiler, once in
# ADEQUACY_LIBBACKTRACE_DIR (the build folder unless set), so that builds
# which share that folder build it once. Sets _bt_lib, BACKTRACE_HEADER and
# BACKTRACE_STDINT_HEADER.
list(GET _gcc_source 0 _tarball)
find_program(_target_cc NAMES ${_triple}-gcc-${_gcc_major} ${_triple}-gcc REQUIRED NO_CACHE)
set(ADEQUACY_LIBBACKTRACE_DIR "${CMAKE_BINARY_DIR}" CACHE PATH "Where libbacktrace is built from GCC's source")
set(_bt_root "${ADEQUACY_LIBBACKTRACE_DIR}/libbacktrace-${_triple}")
set(_bt_lib "${_bt_root}/build/.libs/libbacktrace.a")
if(NOT EXISTS "${_bt_lib}")
  message(STATUS "Building libbacktrace for ${_triple} from ${_tarball}")
  file(REMOVE_RECURSE "${_bt_root}")
  file(MAKE_DIRECTORY "${_bt_root}/build")
  # Everything the library's configure and makefile take from the top of the
  # GCC tree.
  set(_members libbacktrace include config install-sh config.sub config.guess ltmain.sh missing
               mkinstalldirs config-ml.in compile depcomp libgcc/unwind-pe.h)
  list(TRANSFORM _members PREPEND "*/")
  execute_process(COMMAND tar -xJf "${_tarball}" -C "${_bt_root}" --wildcards ${_members}
                  RESULT_VARIABLE _failed ERROR_VARIABLE _out)
  file(GLOB _bt_source "${_bt_root}/gcc-*/libbacktrace")
  if(_failed OR NOT _bt_source)
    message(FATAL_ERROR "unpacking libbacktrace from ${_tarball} failed: ${_out}")
  endif()
  # Position-independent, as the target's programs are.
  # Without zlib (the program's debug sections are not compressed): a
  # Windows program then needs no zlib1.dll beside it.
  execute_process(COMMAND "${_bt_source}/configure" --host=${_triple} --with-pic --disable-shared
                          CC=${_target_cc} CFLAGS=-O2 ac_cv_lib_z_compress=no
                  WORKING_DIRECTORY "${_bt_root}/build" RESULT_VARIABLE _failed OUTPUT_VARIABLE _out
                  ERROR_VARIABLE _out)
  if(NOT _failed)
    execute_process(COMMAND make -j2 WORKING_DIRECTORY "${_bt_root}/build" RESULT_VARIABLE _failed
                    OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  endif()
  if(_failed OR NOT EXISTS "${_bt_lib}")
    message(FATAL_ERROR "building libbacktrace for ${_triple} failed:\n${_out}")
  endif()
endif()
file(GLOB BACKTRACE_HEADER "${_bt_root}/gcc-*/libbacktrace/backtrace.h")
set(BACKTRACE_STDINT_HEADER "${_bt_root}/build/gstdint.h")
