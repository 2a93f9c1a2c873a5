// The load file "ZAVPU.TXT" in the current directory, unit 5: connected once
// before anything is printed, one write per record, closed by the exit
// sequence.
#pragma once

#include "platform/platform.h"
#include "runtime/ending.h"
#include "textout/line_writer.h"
#include "textout/load_record.h"
#include "textout/record_sink.h"

namespace adequacy::textout {

inline constexpr char load_file_name[] = "ZAVPU.TXT";
inline constexpr std::int32_t load_file_unit = 5;

class LoadFile final : public RecordSink, public runtime::ConnectedOutput {
 public:
  // Opens or creates the file; a failure is a fatal report.
  void connect();

  void write_two_value(float per_unit, float megawatts) override;
  // The path of every record of the later years: year 1's kept text and one
  // held write, compiled into the load model's loop, which calls the load
  // file directly.
  [[gnu::always_inline]] void write_one_value(float per_unit) override {
    const RecordText* const kept = records_.later_year(per_unit);
    if (kept == nullptr) [[unlikely]] return write_rendered(per_unit);
    // Year 1's text: its first record came first, and this one fits.
    if (!writer_.write_after_first(kept->bytes, kept->size)) [[unlikely]] fail_write(writer_.failure());
  }

  std::int32_t unit_number() const override { return load_file_unit; }
  // The path resolved at connection, as every report names the file.
  const char* file_name() const override { return path_; }
  platform::Status close() override;  // signal-safe, as the exit sequence needs

 private:
  // The path of every record: the write, a look at its result and at the
  // record's fields; each report is out of the way, in a routine of its own.
  // A file opened read-only ends the run at the first record, which is a
  // year-1 one: the later years need not look again.
  [[gnu::always_inline]] void write_record(const RecordText& record) {
    if (!writer_.write(record.bytes, record.size)) [[unlikely]] fail_write(writer_.failure());
    if (record.overflowed) [[unlikely]] report_overflow();
  }
  // A later record year 1 did not keep: rendered from its own value.
  [[gnu::noinline]] void write_rendered(float per_unit) { write_record(render_one_value(per_unit)); }
  [[noreturn]] void fail_open(platform::SystemError error) const;
  [[noreturn, gnu::noinline]] void fail_read_only() const;
  [[noreturn, gnu::noinline]] void fail_write(platform::SystemError error) const;
  [[gnu::noinline]] void report_overflow() const;

  char path_[platform::max_path + 1] = {};
  bool read_only_ = false;
  // An existing file is cut after the first record, not before: a run that
  // ends before writing anything leaves it as it was.
  LineWriter writer_;
  RepeatedRecords records_;
};

// The process's one load file.
LoadFile& load_file();

}  // namespace adequacy::textout
