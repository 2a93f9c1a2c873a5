#include "textout/load_record.h"

#include "textout/decimal.h"

namespace adequacy::textout {

RecordText render_two_value(float per_unit, float megawatts) {
  RecordText record{};
  const bool first = render_fixed(static_cast<double>(per_unit), record_field_width, per_unit_decimals, record.bytes);
  const bool second = render_fixed(static_cast<double>(megawatts), record_field_width, megawatt_decimals,
                                   record.bytes + record_field_width);
  record.bytes[20] = '\r';
  record.bytes[21] = '\n';
  record.size = two_value_record_size;
  record.overflowed = !first || !second;
  return record;
}

RecordText render_one_value(float per_unit) {
  RecordText record{};
  record.overflowed = !render_fixed(static_cast<double>(per_unit), record_field_width, per_unit_decimals, record.bytes);
  record.bytes[10] = '\r';
  record.bytes[11] = '\n';
  record.size = one_value_record_size;
  return record;
}

}  // namespace adequacy::textout
