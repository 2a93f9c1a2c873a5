// Every number the program prints is exact only under IEEE arithmetic as the
// source writes it. Flags that let the compiler assume away infinities and
// NaNs, reassociate sums or flush tiny values to zero change the results:
// a build with them must not produce a program at all.
#pragma once

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "-ffast-math, -Ofast or -ffinite-math-only changes the program's floating-point results: build without them"
#endif
