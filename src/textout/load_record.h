// The text of one load-file record: per-unit load in 10 columns with 7
// decimals, then (year 1) the load in MW in 10 columns with 3 decimals, then
// CR LF. No blank is put between the fields and none after them.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The same records, with the per-unit field of each distinct value converted
// once and its bytes reused: years 2 to 30 repeat year 1's values hour for
// hour, and the exact conversion is the costliest step of a record.
class RecordRenderer {
 public:
  RecordText two_value(float per_unit, float megawatts);
  RecordText one_value(float per_unit);

 private:
  // Open addressing on the value's bits. Year 1 has under 5000 distinct
  // values; past three quarters full a value is converted each time.
  static constexpr std::size_t slot_count = 8192;
  static constexpr std::size_t max_filled = slot_count / 4 * 3;
  struct Slot {
    std::uint32_t bits;
    bool filled;
    bool fits;  // false: the field is asterisks
    char field[record_field_width];
  };
  bool per_unit_field(float value, char* out);

  Slot slots_[slot_count] = {};
  std::size_t filled_ = 0;
};

}  // namespace adequacy::textout
