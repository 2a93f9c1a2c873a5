#include <backtrace.h>
#include <cstring>
#include <dlfcn.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
struct WalkState {
  FrameVisitor visit;
  void* context;
  bool stopped;
  bool failed;
};

backtrace_state* shared_state() {
  // Made once and kept: the walk itself then needs no allocation.
  static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
  return state;
}

const char* image_of(std::uintptr_t pc) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(pc), &info) == 0 || info.dli_fname == nullptr) return nullptr;
  const char* name = info.dli_fname;
  if (name[0] == '\0') return nullptr;
  const char* slash = std::strrchr(name, '/');
  return slash != nullptr ? slash + 1 : name;
}

int on_frame(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
  auto* walk = static_cast<WalkState*>(data);
  // The outermost frame has no return address.
  if (pc == 0 || pc == ~std::uintptr_t{0}) {
    walk->stopped = true;
    return 1;
  }
  const Frame frame{pc, image_of(pc), function, file, line};
  if (!walk->visit(frame, walk->context)) {
    walk->stopped = true;
    return 1;
  }
  return 0;
}

void on_error(void* data, const char*, int errnum) {
  // -1 only says a frame has no debug information; it is still reported.
  if (errnum != -1) static_cast<WalkState*>(data)->failed = true;
}
}  // namespace

bool walk_stack(FrameVisitor visit, void* context) {
  backtrace_state* state = shared_state();
  if (state == nullptr) return false;
  WalkState walk{visit, context, false, false};
  // Skip this function itself: the first frame is our caller.
  backtrace_full(state, 1, on_frame, on_error, &walk);
  return !walk.failed;
}

}  // namespace adequacy::platform
