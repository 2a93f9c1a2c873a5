#include "runtime/ending.h"

#include <atomic>
#include <cstdint>

namespace adequacy::runtime {

namespace {
std::atomic<std::uintptr_t> owner{0};
thread_local char this_thread_marker;

std::uintptr_t this_thread() { return reinterpret_cast<std::uintptr_t>(&this_thread_marker); }
}  // namespace

bool claim_ending() {
  std::uintptr_t expected = 0;
  return owner.compare_exchange_strong(expected, this_thread()) || expected == this_thread();
}

bool claim_ending_if_free() {
  std::uintptr_t expected = 0;
  return owner.compare_exchange_strong(expected, this_thread());
}

bool ending_here() { return owner.load() == this_thread(); }

bool ending_elsewhere() {
  const std::uintptr_t current = owner.load();
  return current != 0 && current != this_thread();
}

}  // namespace adequacy::runtime
