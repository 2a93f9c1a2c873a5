#include <backtrace.h>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <unwind.h>

#include "platform/frame_lookup.h"
#include "platform/platform.h"
#include "platform/posix/stack_walk.h"

namespace adequacy::platform {

namespace {
// The walk and the lookup are apart: the unwinder needs only the unwind
// tables in memory, while names and lines come from the debug information,
// which needs the executable's file, a descriptor and memory to read it.
// Without those the frames are still listed.
constexpr int max_frames = 64;

struct Walk {
  std::uintptr_t pcs[max_frames];
  int count = 0;
  int skip = 0;  // frames of the walk itself, not shown
  bool full = false;
  bool outermost = false;  // reached a frame without a return address
};

_Unwind_Reason_Code collect(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<Walk*>(data);
  int before_instruction = 0;
  std::uintptr_t pc = _Unwind_GetIPInfo(context, &before_instruction);
  // The outermost frame has no return address. (Any reason but "no reason"
  // stops the unwinder, which then reports a failure: the flags tell.)
  if (pc == 0) {
    walk->outermost = true;
    return _URC_END_OF_STACK;
  }
  // A return address is past the call: look up the call itself.
  if (before_instruction == 0) --pc;
  if (walk->skip > 0) {
    --walk->skip;
    return _URC_NO_REASON;
  }
  walk->pcs[walk->count++] = pc;
  if (walk->count == max_frames) {
    walk->full = true;
    return _URC_END_OF_STACK;
  }
  return _URC_NO_REASON;
}

// The executable, found without /proc where there is none: the path it was
// started by, which stays valid because the program never changes directory.
const char* executable() {
  if (::access("/proc/self/exe", R_OK) == 0) return "/proc/self/exe";
  return reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
}

void ignore_error(void*, const char*, int) {}

// Made at start-up and kept; it reads the file only at the first lookup.
// Never first made in a fault handler: a fault there (the stack ran out)
// would leave it half made.
backtrace_state* state = nullptr;

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Whether `pc` lies in the program itself rather than in a library or the
// vDSO, from the loaded segments, which a static program lists too.
bool in_program(std::uintptr_t pc) {
  struct Search {
    std::uintptr_t pc;
    bool found = false;
  } search{pc};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          if (s->pc >= start && s->pc - start < segment.p_memsz) {
            // The program is the object without a name.
            s->found = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}

const char* image_of(std::uintptr_t pc) {
  // The program is named by the file it was started from, static or not (a
  // static one has no dynamic symbol table to ask), never by the argv[0]
  // its parent chose. Linux always tells that file.
  const char* started_as = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started_as != nullptr && in_program(pc)) return base_name(started_as);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    return base_name(info.dli_fname);
  }
  return nullptr;
}

// Static, as the reporter's buffers are: a walk must fit in whatever stack
// the study left.
Walk walk;
// The last frame a walk reaches when it goes all the way out, seen before
// the study starts. Some unwinders (ARM's) answer the end of the stack as a
// failure: a walk that reached this frame still ended normally.
std::uintptr_t outermost_pc = 0;
sigjmp_buf walk_fault;
volatile std::sig_atomic_t walking = 0;

// Skips itself and walk_stack: the first frame is walk_stack's caller.
__attribute__((noinline)) bool walk_and_visit(FrameVisitor visit, void* context) {
  walk = Walk{};
  walk.skip = 2;
  const _Unwind_Reason_Code ended = _Unwind_Backtrace(collect, &walk);
  for (int i = 0; i < walk.count; ++i) {
    // Without debug information (none could be read) the frame all the same.
    if (!visit_frames_of(state, walk.pcs[i], walk.pcs[i], image_of(walk.pcs[i]), visit, context)) return true;
  }
  const bool reached_outermost = walk.count > 0 && walk.pcs[walk.count - 1] == outermost_pc;
  return walk.full || walk.outermost || ended == _URC_END_OF_STACK || reached_outermost;
}
}  // namespace

void prepare_stack_walk() {
  if (state == nullptr) state = backtrace_create_state(executable(), 0, ignore_error, nullptr);
}

__attribute__((noinline)) bool walk_stack(FrameVisitor visit, void* context) {
  // A walk that runs out of stack (or meets memory it cannot read, as an
  // unwinder does on a smashed stack) faults: the frames visited so far
  // stand, and the walk counts as failed. The mask is saved here and put
  // back by the jump.
  if (sigsetjmp(walk_fault, 1) != 0) {
    walking = 0;
    return false;
  }
  // Inside a fault's own handler its signal is blocked, and the kernel would
  // force a blocked fault to its default action: the walk's fault must come
  // back here instead.
  sigset_t faults;
  sigemptyset(&faults);
  sigaddset(&faults, SIGSEGV);
  sigaddset(&faults, SIGBUS);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &faults, &before);
  walking = 1;
  const bool complete = walk_and_visit(visit, context);
  walking = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return complete;
}

namespace posix {
void note_outermost_frame() {
  walk = Walk{};
  _Unwind_Backtrace(collect, &walk);
  if (walk.count > 0 && !walk.full) outermost_pc = walk.pcs[walk.count - 1];
}

void leave_walk_if_walking() {
  if (walking != 0) siglongjmp(walk_fault, 1);
}
}  // namespace posix

}  // namespace adequacy::platform
