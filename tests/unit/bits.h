// Bit patterns, the way the expected figures are given.
#pragma once

#include <bit>
#include <cstdint>

namespace adequacy::testing {

inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline float single_from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace adequacy::testing
