# -DADEQUACY_COVERAGE=ON: every target built with coverage, and every
# executable's ways to end sent through a flush of its data first, so that
# the program's own runs, which never return from main, write their data
# too. For tools/coverage. On POSIX those ways are _exit, _Exit, raise and
# kill, and sigprocmask where it unblocks a pending signal
# (cmake/coverage/flush.cpp); on Windows ExitProcess, reached through
# its import (cmake/coverage/flush_win32.cpp, 64-bit only, whose import
# has that one name).
option(ADEQUACY_COVERAGE "Build with coverage, written however a process ends" OFF)
if(ADEQUACY_COVERAGE)
  add_compile_options(--coverage -fprofile-update=atomic)
  if(WIN32)
    add_link_options(--coverage LINKER:--wrap=__imp_ExitProcess)
    add_library(coverage_flush STATIC ${PROJECT_SOURCE_DIR}/cmake/coverage/flush_win32.cpp)
  else()
    add_link_options(--coverage LINKER:--wrap=_exit,--wrap=_Exit,--wrap=raise,--wrap=kill,--wrap=sigprocmask)
    add_library(coverage_flush STATIC ${PROJECT_SOURCE_DIR}/cmake/coverage/flush.cpp)
  endif()
  link_libraries(coverage_flush)
endif()
