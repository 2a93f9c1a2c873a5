#include "textout/load_record.h"

#include <bit>
#include <cstring>

#include "textout/decimal.h"

namespace adequacy::textout {

namespace {
bool render_per_unit(float per_unit, char* out) {
  return render_fixed(static_cast<double>(per_unit), record_field_width, per_unit_decimals, out);
}

bool render_megawatts(float megawatts, char* out) {
  return render_fixed(static_cast<double>(megawatts), record_field_width, megawatt_decimals, out);
}

RecordText two_value_record(bool per_unit_fits, bool megawatts_fit) {
  RecordText record{};
  record.bytes[20] = '\r';
  record.bytes[21] = '\n';
  record.size = two_value_record_size;
  record.overflowed = !per_unit_fits || !megawatts_fit;
  return record;
}

RecordText one_value_record(bool per_unit_fits) {
  RecordText record{};
  record.bytes[10] = '\r';
  record.bytes[11] = '\n';
  record.size = one_value_record_size;
  record.overflowed = !per_unit_fits;
  return record;
}
}  // namespace

RecordText render_two_value(float per_unit, float megawatts) {
  char fields[2 * record_field_width];
  const bool first = render_per_unit(per_unit, fields);
  const bool second = render_megawatts(megawatts, fields + record_field_width);
  RecordText record = two_value_record(first, second);
  std::memcpy(record.bytes, fields, sizeof fields);
  return record;
}

RecordText render_one_value(float per_unit) {
  char field[record_field_width];
  RecordText record = one_value_record(render_per_unit(per_unit, field));
  std::memcpy(record.bytes, field, sizeof field);
  return record;
}

bool RecordRenderer::per_unit_field(float value, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::size_t at = (bits * 0x9E3779B1u) >> 19;  // the top 13 bits: 8192 slots
  for (;; at = (at + 1) % slot_count) {
    Slot& slot = slots_[at];
    if (slot.filled && slot.bits == bits) {
      std::memcpy(out, slot.field, record_field_width);
      return slot.fits;
    }
    if (!slot.filled) break;
  }
  const bool fits = render_per_unit(value, out);
  if (filled_ < max_filled) {
    Slot& slot = slots_[at];
    slot.bits = bits;
    slot.filled = true;
    slot.fits = fits;
    std::memcpy(slot.field, out, record_field_width);
    ++filled_;
  }
  return fits;
}

RecordText RecordRenderer::two_value(float per_unit, float megawatts) {
  char fields[2 * record_field_width];
  const bool first = per_unit_field(per_unit, fields);
  const bool second = render_megawatts(megawatts, fields + record_field_width);
  RecordText record = two_value_record(first, second);
  std::memcpy(record.bytes, fields, sizeof fields);
  return record;
}

RecordText RecordRenderer::one_value(float per_unit) {
  char field[record_field_width];
  RecordText record = one_value_record(per_unit_field(per_unit, field));
  std::memcpy(record.bytes, field, sizeof field);
  return record;
}

}  // namespace adequacy::textout
