// Condition codes: bits 31-30 the severity class, bits 15-0 the message
// number. A severe event ends the run; its code is the exit status.
#pragma once

#include <cstdint>

namespace adequacy::runtime {

// Packs a severity and a message number into one 32-bit value that serves as both the report's key
// and a process exit status. The constants are built at compile time by make_condition, and the
// accessors take the same value apart again. Severity values must fit in two bits.
enum class Severity : std::uint32_t { info = 1, error = 2, severe = 3 };

struct ConditionCode {
  std::uint32_t value;

  // The value is unsigned, so the shift leaves just the top two bits and needs no mask.
  constexpr Severity severity() const { return static_cast<Severity>(value >> 30); }
  // Bits 29-16 are dropped; a number above 32767 would come out negative.
  constexpr std::int16_t number() const { return static_cast<std::int16_t>(value & 0xFFFFu); }
  friend constexpr bool operator==(ConditionCode, ConditionCode) = default;
};

// The cast to unsigned comes before the shift, so bit 31 can be set without signed overflow:
// severe and 157 give 0xC0000000 | 0x9D = 0xC000009D.
constexpr ConditionCode make_condition(Severity severity, std::uint16_t number) {
  return ConditionCode{(static_cast<std::uint32_t>(severity) << 30) | number};
}

namespace condition {
inline constexpr ConditionCode permission_denied = make_condition(Severity::severe, 9);
inline constexpr ConditionCode cannot_overwrite = make_condition(Severity::severe, 10);
// A console event whose close fails exits with this value, 0xC000001C, instead of its own status.
inline constexpr ConditionCode close_error = make_condition(Severity::severe, 28);
inline constexpr ConditionCode file_not_found = make_condition(Severity::severe, 29);
inline constexpr ConditionCode open_failure = make_condition(Severity::severe, 30);
inline constexpr ConditionCode write_error = make_condition(Severity::severe, 38);
inline constexpr ConditionCode no_such_device = make_condition(Severity::severe, 42);
inline constexpr ConditionCode file_name_error = make_condition(Severity::severe, 43);
inline constexpr ConditionCode write_to_readonly = make_condition(Severity::severe, 47);
inline constexpr ConditionCode output_conversion = make_condition(Severity::error, 63);
inline constexpr ConditionCode floating_underflow = make_condition(Severity::error, 74);
inline constexpr ConditionCode access_violation = make_condition(Severity::severe, 157);
inline constexpr ConditionCode misaligned_access = make_condition(Severity::severe, 158);
inline constexpr ConditionCode array_bounds_exceeded = make_condition(Severity::severe, 161);
inline constexpr ConditionCode floating_point_exception = make_condition(Severity::severe, 164);
inline constexpr ConditionCode integer_overflow = make_condition(Severity::severe, 165);
inline constexpr ConditionCode integer_divide_by_zero = make_condition(Severity::severe, 169);
inline constexpr ConditionCode illegal_instruction = make_condition(Severity::severe, 170);
// Only reported: the exit status comes from the console event, not from this code.
inline constexpr ConditionCode program_aborting = make_condition(Severity::error, 200);
// Written before the outputs are closed, and only when the underflow count is not zero.
inline constexpr ConditionCode underflow_summary = make_condition(Severity::info, 300);
}  // namespace condition

}  // namespace adequacy::runtime
