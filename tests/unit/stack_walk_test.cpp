// The stack walk under the guard: a real processor fault inside the walk
// (an access violation, a bus error from a mapped file cut short) comes back
// to the walk as a failed walk, never to the guard as a second fault; and a
// walk deeper than its frame limit stops there, complete.
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace adequacy::platform {
namespace {

enum class Fault { access_violation, bus_error };
Fault fault;
const volatile char* unreadable = nullptr;
int visits = 0;

// Reads memory that faults, from inside the walk.
bool faulting_visit(const Frame&, void*) {
  ++visits;
  return *unreadable != 0;
}

// The exit status says how the walk ended: 10 it failed, 11 it completed;
// 20 + the kind when the fault reached the guard instead.
void walk_that_faults() {
  if (fault == Fault::access_violation) {
    // A page that may not be read (not a null pointer, which the sanitizers
    // would report before the processor faults).
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) ::_exit(99);
    unreadable = static_cast<const char*>(page);
  } else {
    // A page of a file that is cut short once mapped: reading it is SIGBUS.
    FILE* file = std::tmpfile();
    std::fputc('x', file);
    std::fflush(file);
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::fileno(file), 0);
    if (page == MAP_FAILED || ::ftruncate(::fileno(file), 0) != 0) ::_exit(99);
    unreadable = static_cast<const char*>(page);
  }
  const bool complete = walk_stack(faulting_visit, nullptr);
  ::_exit(visits == 1 ? (complete ? 11 : 10) : 98);
}

void fault_reached_the_guard(ProcessorExceptionKind kind) { ::_exit(20 + static_cast<int>(kind)); }

int status_of(void (*routine)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepare_stack_walk();
    run_guarded(routine, fault_reached_the_guard);
    ::_exit(97);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StackWalk, AFaultInsideTheWalkEndsTheWalkNotTheRun) {
  for (const Fault f : {Fault::access_violation, Fault::bus_error}) {
    SCOPED_TRACE(f == Fault::access_violation ? "access violation" : "bus error");
    fault = f;
    EXPECT_EQ(status_of(walk_that_faults), 10);
  }
}

// --- The frame limit ----------------------------------------------------------

int frames_seen = 0;
bool count_frame(const Frame&, void*) {
  ++frames_seen;
  return true;
}

__attribute__((noinline)) int recurse(int depth) {
  if (depth == 0) {
    frames_seen = 0;
    const bool complete = walk_stack(count_frame, nullptr);
    return complete ? frames_seen : -frames_seen;
  }
  const int result = recurse(depth - 1);
  asm volatile("" ::: "memory");  // no tail call: every level is a frame
  return result;
}

TEST(StackWalk, AWalkDeeperThanItsLimitStopsThereComplete) {
  prepare_stack_walk();
  // 64 return addresses at the most; inlined calls could add frames of their
  // own, and recurse is never inlined into itself.
  EXPECT_EQ(recurse(200), 64);
}

}  // namespace
}  // namespace adequacy::platform
