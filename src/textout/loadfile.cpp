#include "textout/loadfile.h"

#include <cstring>

#include "runtime/reporter.h"

namespace adequacy::textout {

namespace {
using platform::error_code::access_denied;
using platform::error_code::write_protect;

// The report an open failure leads to, and whether it carries the system's text.
struct OpenFailure {
  runtime::ConditionCode code;
  bool with_system_text;
};

OpenFailure open_failure_for(std::uint32_t code) {
  namespace ec = platform::error_code;
  namespace cc = runtime::condition;
  switch (code) {
    case ec::file_not_found:
    case ec::path_not_found: return {cc::file_not_found, false};
    case ec::too_many_open_files: return {cc::open_failure, false};
    case ec::access_denied:
    case ec::write_protect: return {cc::permission_denied, false};
    case ec::invalid_drive:
    case ec::bad_unit: return {cc::no_such_device, false};
    case ec::file_exists:
    case ec::already_exists: return {cc::cannot_overwrite, false};
    case ec::invalid_name:
    case ec::bad_pathname:
    case ec::filename_exceeds_range: return {cc::file_name_error, false};
    default: return {cc::open_failure, true};
  }
}
}  // namespace

void LoadFile::connect() {
  // The reports name the full path; only a path too long to resolve falls
  // back to the bare name. The file itself is opened by its name in the
  // current directory: the directories above it need not be searchable, and
  // a file system mounted over one of them since cannot redirect it.
  if (platform::full_path(load_file_name, path_) == 0) std::memcpy(path_, load_file_name, sizeof load_file_name);

  platform::OpenResult opened = platform::open_always(load_file_name, platform::Access::read_write);
  if (opened.error && (opened.error->code == access_denied || opened.error->code == write_protect)) {
    // A read-only file still connects; its first write is refused.
    opened = platform::open_always(load_file_name, platform::Access::read_only);
    read_only_ = !opened.error;
  }
  if (opened.error) fail_open(*opened.error);
  // Opened here and locked: nobody else writes to it.
  writer_.open(opened.handle, true, platform::Writers::program_alone);
  runtime::register_output(*this);
}

void LoadFile::fail_open(platform::SystemError error) const {
  const OpenFailure failure = open_failure_for(error.code);
  runtime::report_io_failure(failure.code, load_file_unit, path_,
                             failure.with_system_text ? platform::Status(error) : std::nullopt);
}

void LoadFile::fail_read_only() const {
  runtime::report_io_failure(runtime::condition::write_to_readonly, load_file_unit, path_, std::nullopt);
}

void LoadFile::fail_write(platform::SystemError error) const {
  runtime::report_io_failure(runtime::condition::write_error, load_file_unit, path_, error);
}

void LoadFile::report_overflow() const {
  runtime::report_condition(runtime::condition::output_conversion, {load_file_unit, path_});
}

void LoadFile::write_two_value(float per_unit, float megawatts) {
  if (read_only_) [[unlikely]] fail_read_only();
  write_record(records_.first_year(per_unit, megawatts));
}

platform::Status LoadFile::close() { return writer_.close(); }

LoadFile& load_file() {
  static LoadFile file;
  return file;
}

}  // namespace adequacy::textout
