#include "textout/load_record.h"

#include <bit>
#include <cstring>

#include "textout/decimal.h"

namespace adequacy::textout {

namespace {
bool render_per_unit(float per_unit, char* out) {
  return render_fixed(per_unit, record_field_width, per_unit_decimals, out);
}

// A record around its per-unit field, already rendered.
RecordText two_value_record(const char* per_unit_field, bool per_unit_fits, float megawatts) {
  RecordText record{};
  std::memcpy(record.bytes, per_unit_field, record_field_width);
  const bool megawatts_fit = render_fixed(megawatts, record_field_width, megawatt_decimals,
                                          record.bytes + record_field_width);
  record.bytes[20] = '\r';
  record.bytes[21] = '\n';
  record.size = two_value_record_size;
  record.overflowed = !per_unit_fits || !megawatts_fit;
  return record;
}

RecordText one_value_record(const char* per_unit_field, bool per_unit_fits) {
  RecordText record{};
  std::memcpy(record.bytes, per_unit_field, record_field_width);
  record.bytes[10] = '\r';
  record.bytes[11] = '\n';
  record.size = one_value_record_size;
  record.overflowed = !per_unit_fits;
  return record;
}
}  // namespace

RecordText render_two_value(float per_unit, float megawatts) {
  char field[record_field_width];
  const bool fits = render_per_unit(per_unit, field);
  return two_value_record(field, fits, megawatts);
}

RecordText render_one_value(float per_unit) {
  char field[record_field_width];
  const bool fits = render_per_unit(per_unit, field);
  return one_value_record(field, fits);
}

RecordText RepeatedRecords::first_year(float per_unit, float megawatts) {
  char field[record_field_width];
  const bool fits = render_per_unit(per_unit, field);
  if (end_ != kept_ + capacity) *end_++ = {fits ? key_of(per_unit) : never, one_value_record(field, fits)};
  return two_value_record(field, fits, megawatts);
}

}  // namespace adequacy::textout
