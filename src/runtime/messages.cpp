#include "runtime/messages.h"

namespace adequacy::runtime {

namespace {
struct Message {
  ConditionCode code;
  const char* text;
};

constexpr Message messages[] = {
    {condition::permission_denied, "permission to access file denied, unit %d, file %s\r\n"},
    {condition::cannot_overwrite, "cannot overwrite existing file, unit %d, file %s\r\n"},
    {condition::close_error, "CLOSE error, unit %d, file %s\r\n"},
    {condition::file_not_found, "file not found, unit %d, file %s\r\n"},
    {condition::open_failure, "open failure, unit %d, file %s\r\n"},
    {condition::write_error, "error during write, unit %d, file %s\r\n"},
    {condition::no_such_device, "no such device, unit %d, file %s\r\n"},
    {condition::file_name_error, "file name specification error, unit %d, file %s\r\n"},
    {condition::write_to_readonly, "write to READONLY file, unit %d, file %s\r\n"},
    {condition::output_conversion, "output conversion error, unit %d, file %s\r\n"},
    {condition::floating_underflow, "floating underflow\r\n"},
    {condition::access_violation, "Program Exception - access violation\r\n"},
    {condition::misaligned_access, "Program Exception - datatype misalignment\r\n"},
    {condition::array_bounds_exceeded, "Program Exception - array bounds exceeded\r\n"},
    {condition::floating_point_exception, "Program Exception - floating-point exception\r\n"},
    {condition::integer_overflow, "Program Exception - integer overflow\r\n"},
    {condition::integer_divide_by_zero, "Program Exception - integer divide by zero\r\n"},
    {condition::illegal_instruction, "Program Exception - illegal instruction\r\n"},
    {condition::program_aborting, "program aborting due to %s event\r\n"},
    {condition::underflow_summary, "%d floating underflow traps\r\n"},
};
}  // namespace

const char* message_text(ConditionCode code) {
  for (const Message& message : messages) {
    if (message.code == code) return message.text;
  }
  return "Message not found\n";
}

}  // namespace adequacy::runtime
