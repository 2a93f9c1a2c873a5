# -DADEQUACY_COVERAGE=ON: every target built with coverage, and every
# executable's ways to end (_exit, _Exit, raise, kill) sent through
# cmake/coverage/flush.cpp first, so that the program's own runs, which end
# by _exit or a signal, write their data too. For tools/coverage.
option(ADEQUACY_COVERAGE "Build with coverage, written however a process ends" OFF)
if(ADEQUACY_COVERAGE)
  add_compile_options(--coverage -fprofile-update=atomic)
  add_link_options(--coverage LINKER:--wrap=_exit,--wrap=_Exit,--wrap=raise,--wrap=kill)
  add_library(coverage_flush STATIC ${PROJECT_SOURCE_DIR}/cmake/coverage/flush.cpp)
  link_libraries(coverage_flush)
endif()
