# The traceback uses the libbacktrace that ships with GCC (package libgcc-N-dev).
# Ask the compiler where it is: clang finds the same GCC installation.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE _bt_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${_bt_lib}" OR NOT EXISTS "${_bt_lib}")
  execute_process(COMMAND gcc -print-file-name=libbacktrace.a
                  OUTPUT_VARIABLE _bt_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT IS_ABSOLUTE "${_bt_lib}" OR NOT EXISTS "${_bt_lib}")
  message(FATAL_ERROR "libbacktrace.a not found: install GCC's development files (apt-get install libgcc-12-dev)")
endif()
get_filename_component(_bt_dir "${_bt_lib}" DIRECTORY)
find_file(BACKTRACE_HEADER backtrace.h PATHS "${_bt_dir}/include" NO_DEFAULT_PATH)
if(NOT BACKTRACE_HEADER)
  message(FATAL_ERROR "backtrace.h not found beside ${_bt_lib}")
endif()
# Only that one header is exposed: GCC's include folder also holds compiler
# headers that must not shadow clang's own.
set(_bt_inc "${CMAKE_BINARY_DIR}/backtrace-include")
configure_file("${BACKTRACE_HEADER}" "${_bt_inc}/backtrace.h" COPYONLY)
add_library(libbacktrace STATIC IMPORTED GLOBAL)
set_target_properties(libbacktrace PROPERTIES IMPORTED_LOCATION "${_bt_lib}"
                      INTERFACE_INCLUDE_DIRECTORIES "${_bt_inc}")
