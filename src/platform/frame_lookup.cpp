#include "platform/frame_lookup.h"

#include <backtrace.h>

namespace adequacy::platform {

namespace {
struct Lookup {
  FrameVisitor visit;
  void* context;
  std::uintptr_t pc;
  const char* image;
  int frames = 0;        // visited for this address (inlined calls each count)
  bool stopped = false;  // the visitor asked to stop
};

int on_line(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto* lookup = static_cast<Lookup*>(data);
  ++lookup->frames;
  const Frame frame{lookup->pc, lookup->image, function, file, line};
  if (!lookup->visit(frame, lookup->context)) {
    lookup->stopped = true;
    return 1;
  }
  return 0;
}

void ignore_error(void*, const char*, int) {}
}  // namespace

bool visit_frames_of(backtrace_state* state, std::uintptr_t pc, std::uintptr_t lookup_pc, const char* image,
                     FrameVisitor visit, void* context) {
  Lookup lookup{visit, context, pc, image};
  if (state != nullptr) backtrace_pcinfo(state, lookup_pc, on_line, ignore_error, &lookup);
  if (lookup.stopped) return false;
  if (lookup.frames == 0) return visit(Frame{pc, image, nullptr, nullptr, 0}, context);
  return true;
}

}  // namespace adequacy::platform
