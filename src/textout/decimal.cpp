#include "textout/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace adequacy::textout {

namespace {
constexpr std::size_t text_length(const char* begin, const char* end) {
  return static_cast<std::size_t>(end - begin);
}

// `text` right-justified in `width` positions, blanks to its left.
void right_justify(const char* text, std::size_t length, int width, char* out) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::memset(out, ' ', w - length);
  std::memcpy(out + (w - length), text, length);
}

// `text` left in the field, blanks to its right.
void left_justify(const char* text, char* out, int width) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  std::memset(out + length, ' ', static_cast<std::size_t>(width) - length);
}

// The decimal exponent of a scientific to_chars result, "d.ddde-05".
int exponent_of(const char* begin, const char* end) {
  const char* e = static_cast<const char*>(std::memchr(begin, 'e', text_length(begin, end)));
  int exponent = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
  return exponent;
}
}  // namespace

void render_real(double x, RealFormat format, char* out) {
  const int d = format.digits;
  const int e = format.exponent_digits;
  if (std::isnan(x)) return left_justify(" NaN", out, format.width);
  if (std::isinf(x)) return left_justify(x < 0 ? " -Infinity" : " Infinity", out, format.width);

  char text[64];
  char* at = text;
  if (x == 0.0) {
    // No digit before the point and never a sign, negative zero included.
    *at++ = '0';
    *at++ = '.';
    at = std::fill_n(at, d, '0');
    *at++ = 'E';
    *at++ = '+';
    at = std::fill_n(at, e, '0');
    return right_justify(text, text_length(text, at), format.width, out);
  }

  const double magnitude = std::fabs(x);
  if (std::signbit(x)) *at++ = '-';
  char digits[40];
  // n: the decimal exponent of the value rounded to d significant digits,
  // 10^(n-1) <= rounded < 10^n.
  const auto rounded = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::scientific, d - 1);
  const int n = exponent_of(digits, rounded.ptr) + 1;

  if (n >= 0 && n <= d) {
    // Fixed form: d significant digits, the point always shown, then the
    // blanks that stand where an exponent would be.
    const auto fixed = std::to_chars(at, text + sizeof text, magnitude, std::chars_format::fixed, d - n);
    at = fixed.ptr;
    if (d == n) *at++ = '.';
    const int e_blanks = e + 2;
    right_justify(text, text_length(text, at), format.width - e_blanks, out);
    std::memset(out + (format.width - e_blanks), ' ', static_cast<std::size_t>(e_blanks));
    return;
  }

  // Exponent form: d + 1 significant digits, the exponent in exactly e digits.
  const auto scientific = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::scientific, d);
  const char* mark = static_cast<const char*>(std::memchr(digits, 'e', text_length(digits, scientific.ptr)));
  const std::size_t mantissa = text_length(digits, mark);
  std::memcpy(at, digits, mantissa);
  at += mantissa;
  *at++ = 'E';
  const int exponent = exponent_of(digits, scientific.ptr);
  *at++ = exponent < 0 ? '-' : '+';
  int magnitude_of_exponent = exponent < 0 ? -exponent : exponent;
  for (int i = e - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + magnitude_of_exponent % 10);
    magnitude_of_exponent /= 10;
  }
  at += e;
  right_justify(text, text_length(text, at), format.width, out);
}

void render_integer(std::int32_t value, char* out) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value);
  right_justify(text, text_length(text, result.ptr), integer_width, out);
}

bool render_fixed(double x, int width, int decimals, char* out) {
  const std::size_t w = static_cast<std::size_t>(width);
  // 309 integer digits at the most, a point and the decimals.
  char digits[340];
  std::to_chars_result rounded{};
  if (std::isfinite(x)) {
    rounded = std::to_chars(digits, digits + sizeof digits, std::fabs(x), std::chars_format::fixed, decimals);
  }
  if (!std::isfinite(x) || rounded.ec != std::errc{}) {
    std::memset(out, '*', w);
    return false;
  }
  // I: the integer digits without leading zeros; F: exactly `decimals` digits.
  const char* end = rounded.ptr;
  const char* point = decimals > 0 ? end - decimals - 1 : end;
  const char* integer_begin = digits;
  std::size_t integer_length = text_length(digits, point);
  if (integer_length == 1 && digits[0] == '0') integer_length = 0;
  const char* fraction = decimals > 0 ? point + 1 : end;
  const std::size_t fraction_length = static_cast<std::size_t>(decimals);

  bool all_zero = integer_length == 0;
  for (std::size_t i = 0; all_zero && i < fraction_length; ++i) all_zero = fraction[i] == '0';
  // A value that shows as zero is written without a sign.
  const bool negative = std::signbit(x) && !all_zero;

  const std::size_t needed = integer_length + 1 + fraction_length + (negative ? 1 : 0);
  if (needed > w) {
    std::memset(out, '*', w);
    return false;
  }
  char text[340];
  char* at = text;
  if (negative) *at++ = '-';
  if (integer_length != 0) {
    std::memcpy(at, integer_begin, integer_length);
    at += integer_length;
  } else if (needed < w) {
    *at++ = '0';
  }
  *at++ = '.';
  std::memcpy(at, fraction, fraction_length);
  at += fraction_length;
  right_justify(text, text_length(text, at), width, out);
  return true;
}

bool render_fixed(float x, int width, int decimals, char* out) {
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  // A single has 24 significant bits and 10^7 = 2^7 * 78125 adds 17: the
  // product has at most 41 and is exact. Below 2^32 it is below 2^56, an
  // integer and a remainder each exact. Anything else (a sign, a value that
  // large, infinity, NaN, a field wider than the text below) takes the
  // general way.
  constexpr int text_size = 32;
  if (decimals < 0 || decimals > 7 || width > text_size || std::signbit(x) || !(x < 0x1p32f)) {
    return render_fixed(static_cast<double>(x), width, decimals, out);
  }
  const double scaled = static_cast<double>(x) * powers_of_ten[decimals];
  std::uint64_t n = static_cast<std::uint64_t>(scaled);
  const double rest = scaled - static_cast<double>(n);
  if (rest > 0.5 || (rest == 0.5 && (n & 1) != 0)) ++n;

  // The field at the right end of blanks: exactly `decimals` digits after
  // the point, then the integer's without leading zeros (none for zero), two
  // at a time. At most 17 integer digits, the point and 7 decimals.
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char text[text_size];
  std::memset(text, ' ', sizeof text);
  char* at = text + sizeof text;
  const auto two_digits = [&at, &n] {
    at -= 2;
    std::memcpy(at, pairs + 2 * (n % 100), 2);
    n /= 100;
  };
  int fraction_left = decimals;
  for (; fraction_left >= 2; fraction_left -= 2) two_digits();
  if (fraction_left == 1) {
    *--at = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  *--at = '.';
  char* const point = at;
  while (n >= 10) two_digits();
  if (n != 0) *--at = static_cast<char>('0' + n);
  const std::size_t integer_length = text_length(at, point);
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t needed = integer_length + 1 + static_cast<std::size_t>(decimals);
  if (needed > w) {
    std::memset(out, '*', w);
    return false;
  }
  if (integer_length == 0 && needed < w) *--at = '0';
  // Blanks to its left already: the last `width` characters are the field
  // (the load file's ten copied as a constant size).
  if (w == 10) {
    std::memcpy(out, text + sizeof text - 10, 10);
  } else {
    std::memcpy(out, text + sizeof text - w, w);
  }
  return true;
}

}  // namespace adequacy::textout
