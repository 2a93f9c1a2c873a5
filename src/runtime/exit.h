// The end of a run: the exit sequence that every end goes through, and the
// normal end the study asks for.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace adequacy::runtime {

// An output the exit sequence completes and closes: the load file, standard
// output. Nothing is buffered, so completing it is closing it.
class ConnectedOutput {
 public:
  virtual std::int32_t unit_number() const = 0;
  virtual const char* file_name() const = 0;
  virtual platform::Status close() = 0;

 protected:
  ~ConnectedOutput() = default;
};

// Called once by each output when it is connected; closed in that order.
void register_output(ConnectedOutput& output);

// The floating-point summary, then, once a run, every connected output
// closed. A close that fails is a severe report.
void exit_sequence();

// The study's normal end: nothing printed, status 0.
[[noreturn]] void stop_run();

}  // namespace adequacy::runtime
