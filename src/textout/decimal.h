// Exact decimal fields, shared by the console report and the load file. Every
// rounding starts from the exact binary value and takes a halfway case to the
// even digit; std::to_chars with an explicit precision does exactly that.
#pragma once

#include <cstdint>

namespace adequacy::textout {

// A real field of the console report: width, significant digits, exponent digits.
struct RealFormat {
  int width;
  int digits;
  int exponent_digits;
};
inline constexpr RealFormat single_format{15, 7, 2};
inline constexpr RealFormat double_format{24, 15, 3};
inline constexpr int integer_width = 12;

// Writes exactly `format.width` characters. A single is passed widened to
// double, which is exact.
void render_real(double x, RealFormat format, char* out);
// Writes exactly integer_width characters.
void render_integer(std::int32_t value, char* out);

// A fixed-point field of `width` characters with `decimals` decimals (at most
// 20). Writes exactly `width` characters; returns false when the value does
// not fit and the field is asterisks.
bool render_fixed(double x, int width, int decimals, char* out);
// render_fixed of a single, the same characters: for at most 7 decimals its
// value times 10^decimals is exact in a double, so the field's digits are an
// integer's, rounded once (a tie to even, as to_chars rounds).
bool render_fixed(float x, int width, int decimals, char* out);

}  // namespace adequacy::textout
