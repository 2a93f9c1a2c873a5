// A signed 32-bit integer whose every addition, subtraction, increment and
// decrement is checked: an overflow is a fatal run-time event, never a wrap.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

#include "runtime/processor_events.h"

namespace adequacy::runtime {

class CheckedInt {
 public:
  constexpr CheckedInt() = default;
  constexpr CheckedInt(std::int32_t value) : value_(value) {}  // NOLINT: literals read naturally

  constexpr std::int32_t value() const { return value_; }
  constexpr double to_double() const { return static_cast<double>(value_); }

  friend constexpr CheckedInt operator+(CheckedInt a, CheckedInt b) {
    std::int32_t sum;
    if (__builtin_add_overflow(a.value_, b.value_, &sum)) raise_integer_overflow();
    return CheckedInt(sum);
  }
  friend constexpr CheckedInt operator-(CheckedInt a, CheckedInt b) {
    std::int32_t difference;
    if (__builtin_sub_overflow(a.value_, b.value_, &difference)) raise_integer_overflow();
    return CheckedInt(difference);
  }
  constexpr CheckedInt& operator+=(CheckedInt other) { return *this = *this + other; }
  constexpr CheckedInt& operator-=(CheckedInt other) { return *this = *this - other; }
  constexpr CheckedInt& operator++() { return *this += 1; }
  constexpr CheckedInt& operator--() { return *this -= 1; }

  friend constexpr bool operator==(CheckedInt, CheckedInt) = default;
  friend constexpr auto operator<=>(CheckedInt, CheckedInt) = default;

 private:
  std::int32_t value_ = 0;
};

// The integer part of a real, truncated toward zero. Not a number, or a value
// outside the 32-bit range, is an invalid conversion.
inline CheckedInt truncate_to_int(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) raise_integer_overflow();
  return CheckedInt(static_cast<std::int32_t>(x));
}

}  // namespace adequacy::runtime
