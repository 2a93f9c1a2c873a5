// A double result stored in single precision, as every stored real of the
// study is. A result too small for a normal single is an underflow, which
// ends the run. The processor traps it where it can, but most ARM cores and
// RISC-V cannot, and an emulator may take the trap's mask without ever
// trapping: so the check here finds it first, at the same statement, with
// the same report, and the run never depends on where it ran.
#pragma once

#include "runtime/processor_events.h"
#include "runtime/strict_arithmetic.h"

namespace adequacy::runtime {

// Tiny as the x86 trap tests it, after rounding: non-zero, and below the
// smallest normal single once rounded to 24 bits with no exponent limit.
// 0x1.ffffffp-127 is the midpoint below 2^-126, which rounds up to it.
// Below the limit first: a normal value, every value the study stores in
// fact, is told by that one comparison (a NaN fails it too).
constexpr bool is_tiny_as_single(double x) {
  const double magnitude = __builtin_fabs(x);
  return magnitude < 0x1.ffffffp-127 && magnitude != 0.0;
}

inline float to_single(double x) {
  if (underflow_checked_by_program() && is_tiny_as_single(x)) raise_floating_underflow();
  return static_cast<float>(x);
}

// to_single for a loop that runs whole under one policy, which it reads once
// (the policy is installed before the study and never changes in it).
class SingleRounding {
 public:
  float operator()(double x) const {
    if (checked_ && is_tiny_as_single(x)) raise_floating_underflow();
    return static_cast<float>(x);
  }

 private:
  bool checked_ = underflow_checked_by_program();
};

}  // namespace adequacy::runtime
