// The text of one load-file record: per-unit load in 10 columns with 7
// decimals, then (year 1) the load in MW in 10 columns with 3 decimals, then
// CR LF. No blank is put between the fields and none after them.
#pragma once

#include <cstddef>

namespace adequacy::textout {

inline constexpr int record_field_width = 10;
inline constexpr int per_unit_decimals = 7;
inline constexpr int megawatt_decimals = 3;
inline constexpr std::size_t two_value_record_size = 22;
inline constexpr std::size_t one_value_record_size = 12;

struct RecordText {
  char bytes[two_value_record_size];
  std::size_t size;
  bool overflowed;  // a field did not fit and holds asterisks
};

RecordText render_two_value(float per_unit, float megawatts);
RecordText render_one_value(float per_unit);

}  // namespace adequacy::textout
