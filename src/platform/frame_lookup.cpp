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

// Once a lookup has failed (the debug information could not be read, an
// allocation was refused), the library's state may be half made: no frame
// is looked up again, and every later one is listed as Unknown.
volatile bool lookups_failed = false;
void on_error(void*, const char*, int) { lookups_failed = true; }
}  // namespace

bool visit_frames_of(backtrace_state* state, std::uintptr_t pc, std::uintptr_t lookup_pc, const char* image,
                     FrameVisitor visit, void* context) {
  Lookup lookup{visit, context, pc, image};
  if (state != nullptr && !lookups_failed) backtrace_pcinfo(state, lookup_pc, on_line, on_error, &lookup);
  if (lookup.stopped) return false;
  if (lookup.frames == 0) return visit(Frame{pc, image, nullptr, nullptr, 0}, context);
  return true;
}

}  // namespace adequacy::platform
