// The text of one load-file record: per-unit load in 10 columns with 7
// decimals, then (year 1) the load in MW in 10 columns with 3 decimals, then
// CR LF. No blank is put between the fields and none after them.
#pragma once

#include <bit>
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

// The one-value records of the years after the first, each made once: those
// years repeat year 1's per-unit values hour for hour, so the text of each
// hour is kept from year 1's record and handed out again, in the same order.
// Only for a value of the same bits, and a text that fits: any other is
// rendered from its own value (and its overflow reported), so a load that did
// vary from year to year is still written right.
class RepeatedRecords {
 public:
  // The longest year kept; a longer one has its later hours rendered.
  static constexpr std::size_t capacity = 8736;

  RepeatedRecords() = default;
  // It points into itself: never copied.
  RepeatedRecords(const RepeatedRecords&) = delete;
  RepeatedRecords& operator=(const RepeatedRecords&) = delete;

  // Year 1's record, in order.
  RecordText first_year(float per_unit, float megawatts);
  // The next record of a later year, the hour after the previous one (back to
  // year 1's first hour after its last): year 1's text for it, or null where
  // it must be rendered.
  // Before year 1 kept anything the walk stays on the first entry, whose key
  // no value has.
  const RecordText* later_year(float per_unit) {
    const Kept& kept = *next_;
    if (++next_ >= end_) next_ = kept_;
    return kept.key == key_of(per_unit) ? &kept.text : nullptr;
  }

 private:
  // A kept text's key: the value's bits. A text that overflowed, and an
  // entry not kept yet, have a key no value's bits make, so one comparison
  // tells all three.
  static std::uint64_t key_of(float per_unit) { return std::bit_cast<std::uint32_t>(per_unit); }
  static constexpr std::uint64_t never = std::uint64_t{1} << 32;
  struct Kept {
    std::uint64_t key = never;
    RecordText text{};
  };

  Kept kept_[capacity];
  Kept* end_ = kept_;         // after year 1's last record kept
  const Kept* next_ = kept_;  // the hour of the next later record
};

}  // namespace adequacy::textout
