// The operating-system layer: everything the rest of the program needs from
// the system, and nothing more. One backend a folder (posix/ now); no other
// part of the program includes a system header or tests for a system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/character_set.h"

namespace adequacy::platform {

// System error codes travel in the Windows numbering, because the choice of
// report is defined on those numbers; `native` keeps the backend's own code
// for the message text.
struct SystemError {
  std::uint32_t code;
  int native;
};

namespace error_code {
inline constexpr std::uint32_t file_not_found = 2;
inline constexpr std::uint32_t path_not_found = 3;
inline constexpr std::uint32_t too_many_open_files = 4;
inline constexpr std::uint32_t access_denied = 5;
inline constexpr std::uint32_t invalid_drive = 15;
inline constexpr std::uint32_t write_protect = 19;
inline constexpr std::uint32_t bad_unit = 20;
inline constexpr std::uint32_t sharing_violation = 32;
inline constexpr std::uint32_t file_exists = 80;
inline constexpr std::uint32_t invalid_name = 123;
inline constexpr std::uint32_t bad_pathname = 161;
inline constexpr std::uint32_t already_exists = 183;
inline constexpr std::uint32_t filename_exceeds_range = 206;
// A native error with no counterpart among the codes above.
inline constexpr std::uint32_t unmapped = 0xFFFFFFFFu;
}  // namespace error_code

using Status = std::optional<SystemError>;  // empty: the call succeeded

// An open file or device. The value is the backend's own (a descriptor here).
struct Handle {
  std::intptr_t value;
};

// --- Output -----------------------------------------------------------------

Handle standard_output();
// True when the handle is a file on disk (not a terminal, pipe or device).
bool is_disk_file(Handle handle);
// Who else may write where a handle writes. Only the file the program opened
// itself, and locks, is its own. Standard output may be shared with other
// writers (`make -j > log`, a service's log file), whose lines a cut would
// destroy, and no system call cuts only if nobody wrote in between.
enum class Writers { program_alone, shared };
// Hands one line to the system. A write that takes only part of it is
// followed by a write of the rest; the line fails only when a write fails (an
// error, or nothing taken). A failed line on a disk file the program writes
// alone is taken back, so the file still ends with a whole line; anywhere
// else (a shared handle, a file opened for appending) the part stays.
Status write_line(Handle handle, const char* bytes, std::size_t size, Writers writers);
// Where held lines go, and why the last one failed: one writer's state,
// which a line's slow path reads for itself, so that the path of every
// record keeps nothing of it across the system call.
struct HeldLines {
  Handle handle{-1};
  Writers writers = Writers::shared;
  SystemError failure{};
};
// write_line with the console events held around it (hold_console_events):
// the path of every record, which the backend keeps to the write itself.
// True when the line went out whole; otherwise `lines.failure` says why.
// Inline on POSIX (held_write.h, at the end), where it is the system call
// and a flag.
#if defined(_WIN32)
bool write_line_held(HeldLines& lines, const char* bytes, std::size_t size);
#endif
// The same for the first line of a disk file that may hold older content:
// the file then ends after the line. If the line fails on a file the program
// writes alone, the bytes it overwrote are put back and the older content
// stays whole; on a shared one the part stays. Anything else (a device, a
// pipe, a terminal, a file opened for appending) has nothing to cut or put
// back: the line is written like any other.
Status write_first_line(Handle handle, const char* bytes, std::size_t size, Writers writers);
// Signal-safe.
Status close(Handle handle);
// Standard error, completed as the other outputs are; nothing to report if
// that fails. Signal-safe.
void write_standard_error(const char* bytes, std::size_t size);

// How the user's terminal shows bytes beyond ASCII, as the locale (or the
// code page) says, decided once by prepare_process from its own mapping.
// Only this follows the locale; the program's own texts and numbers never
// do. Signal-safe.
const CharacterSet& character_set();

// --- Files ------------------------------------------------------------------

// The longest full path the program uses, without its terminating zero.
inline constexpr std::size_t max_path = 256;

// `name` resolved against the current directory into `out` (max_path + 1
// bytes). Returns the length, or 0 when it cannot be resolved or is longer
// than max_path.
std::size_t full_path(const char* name, char* out);

enum class Access { read_write, read_only };
struct OpenResult {
  Handle handle;
  Status error;
};
// Opens an existing file without shortening it or creates an empty one; the
// position starts at 0. A relative path is opened against the current
// directory itself, whatever the directories above it allow. While it stays
// open no other process may open it for writing (a conflict is a sharing
// violation).
OpenResult open_always(const char* path, Access access);

// The system's own text for an error, with its own line end, into `out`.
// Returns the length, or 0 when the system has no text for it.
std::size_t system_message(SystemError error, char* out, std::size_t capacity);

// --- Process ----------------------------------------------------------------

// Called first: the text encoding is decided; a standard descriptor that is closed is held by a device that
// refuses writes, so no file the program opens can take its number, and a
// closed pipe or a file-size limit makes a write fail instead of ending the
// process.
void prepare_process();

// A request to end is POSIX's SIGTERM and its kin (and a fault signal that
// another process sent): it ends the run by its own default action, without
// a report.
enum class ConsoleEvent { control_c, control_break, window_close, request_to_end };
using ConsoleEventHandler = void (*)(ConsoleEvent);
// Events are noted where they come (a signal handler, the system's console
// thread) and served by `handler` on the study's own thread at its next
// safe point: a line's release, a blocking call they interrupted (a write
// that waits on a stalled reader, the open of a FIFO), serve_noted_event.
// The first event is the one served; a later one never replaces it. An
// event that the parent left ignored stays ignored; if the delivery cannot
// be set up, the events keep the system's default action. Called once.
void start_console_events(ConsoleEventHandler handler);

// A safe point of the computations that write nothing: an event noted since
// the last one is served now (and the run ends by it, unless it is ending
// already).
void serve_noted_event();

// Ends the process as the noted request to end asks: by its signal's
// default action, without a report.
[[noreturn]] void end_process_as_requested();

// Called before the run's ending is claimed: from now on no signal or event
// that could end the process is delivered (a console event, a request to
// end, a real-time signal, any other whose default action ends it), so
// nothing changes the status chosen or cuts its report; ending the process
// discards them. Processor faults of the program's own still reach the
// guard. May be called again.
void hold_ending_signals();

// Around a line: no event is served while it is written (with the cut or
// take-back that completes it); one noted meanwhile is served at the
// release. Not nested.
void hold_console_events();
void release_console_events();

class ConsoleEventsHeld {
 public:
  ConsoleEventsHeld() { hold_console_events(); }
  ~ConsoleEventsHeld() { release_console_events(); }
  ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
  ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;
};

// Round to nearest even, 53-bit significands, denormals kept, every
// floating-point exception masked and no flag pending.
void set_startup_fp_mode();
// The study's policy: underflow traps where the processor can trap it, the
// other exceptions stay masked.
void install_study_fp_policy();

enum class ProcessorExceptionKind {
  floating_underflow,
  access_violation,
  illegal_instruction,
  integer_divide_by_zero,
  floating_point,
  misaligned_access,
};
// Runs `routine` with a guard around it. A processor exception on this thread
// calls `handler` there, before anything unwinds; if the handler returns, the
// routine is abandoned and run_guarded returns false. Returns true when the
// routine returned by itself.
using ProcessorExceptionHandler = void (*)(ProcessorExceptionKind);
bool run_guarded(void (*routine)(), ProcessorExceptionHandler handler);
// Leaves the guarded routine as a handled exception does: run_guarded then
// returns false. Only from inside the routine.
[[noreturn]] void leave_guarded();

struct Frame {
  std::uintptr_t pc;
  const char* image;     // base name of the executable or library, or nullptr
  const char* function;  // as the debug information names it, or nullptr
  const char* file;      // source file as the debug information names it, or nullptr
  int line;              // 0 when unknown
};
// Calls `visit` for each active call, innermost first, starting with the
// caller of walk_stack; inlined calls are frames of their own. A frame whose
// routine and line cannot be had (no debug information, no descriptor or
// memory left to read it) is still visited, with those fields empty. `visit`
// returns false to stop. Returns false when the walk itself failed.
using FrameVisitor = bool (*)(const Frame& frame, void* context);
// Made ready at start-up, before the study: what a walk needs is never set
// up for the first time inside a fault handler, where a fault (the stack ran
// out) could leave it half made.
void prepare_stack_walk();
bool walk_stack(FrameVisitor visit, void* context);

// Signal-safe. Names the calling thread, without thread-local storage: the
// one thread of a process whose events come as signals, or the system's own
// thread identifier where an event runs on a thread of its own.
std::uintptr_t current_thread();

// Signal-safe, as are the two below.
[[noreturn]] void end_process(std::uint32_t status);
// Ends a run cut off by control-C the way the system ends any program so cut
// off, never with 0, the status of a complete run: scripts and the shell
// running them then stop as they would for any interrupted command.
[[noreturn]] void end_process_by_control_c();
// For a thread that must not go on while another one ends the process.
[[noreturn]] void wait_for_end();

}  // namespace adequacy::platform

#if !defined(_WIN32)
#include "platform/posix/held_write.h"
#endif
