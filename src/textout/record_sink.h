// Where the load model's hourly records go: the load file in the program, a
// capture in tests.
#pragma once

namespace adequacy::textout {

class RecordSink {
 public:
  // Year 1: the per-unit load and the load in MW.
  virtual void write_two_value(float per_unit, float megawatts) = 0;
  // Years 2 to 30: the per-unit load.
  virtual void write_one_value(float per_unit) = 0;

 protected:
  ~RecordSink() = default;
};

}  // namespace adequacy::textout
