# Flags that relax IEEE arithmetic change the program's results, however
# they arrive: in CMAKE_CXX_FLAGS, a toolchain file or a compiler wrapper.
# The project's own -fno-fast-math would cancel them at compile time and
# hide them, while the link would still pull in crtfastmath.o (flush to zero
# from the start): refuse them outright.
set(_relaxing "-Ofast|-ffast-math|-ffinite-math-only|-funsafe-math-optimizations|-fassociative-math|-freciprocal-math")
string(TOUPPER "${CMAKE_BUILD_TYPE}" _build_type)
foreach(_flags CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${_build_type} CMAKE_EXE_LINKER_FLAGS
               CMAKE_EXE_LINKER_FLAGS_${_build_type})
  if("${${_flags}}" MATCHES "(^| )(${_relaxing})( |$)")
    message(FATAL_ERROR "${_flags} holds ${CMAKE_MATCH_2}, which changes the program's "
                        "floating-point results (every printed digit must be exact): remove it")
  endif()
endforeach()
# What the compiler does with every flag it is given, a wrapper's included,
# asked anew at each configuration.
include(CheckCXXSourceCompiles)
unset(ADEQUACY_IEEE_ARITHMETIC CACHE)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error relaxed
#endif
int main() { return 0; }" ADEQUACY_IEEE_ARITHMETIC)
unset(CMAKE_REQUIRED_QUIET)
if(NOT ADEQUACY_IEEE_ARITHMETIC)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} compiles with -ffast-math, -Ofast or -ffinite-math-only "
                      "in effect, which change the program's floating-point results: build without them")
endif()
# A -ffast-math that reaches the link line before this one does not bring
# crtfastmath.o along.
add_link_options(-fno-fast-math)
