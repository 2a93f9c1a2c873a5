#include <windows.h>
// after windows.h
#include <dbghelp.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
constexpr int max_frames = 64;

bool symbols_ready() {
  static const bool ready = [] {
    SymSetOptions(SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
  }();
  return ready;
}

// Base names outlive the walk: one slot per frame.
char image_names[max_frames][MAX_PATH];
char function_names[max_frames][256];
char file_names[max_frames][MAX_PATH];

const char* image_of(const void* pc, char* out) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(pc), &module) ||
      GetModuleFileNameA(module, out, MAX_PATH) == 0) {
    return nullptr;
  }
  const char* slash = std::strrchr(out, '\\');
  return slash != nullptr ? slash + 1 : out;
}
}  // namespace

bool walk_stack(FrameVisitor visit, void* context) {
  void* pcs[max_frames];
  // Skip this function itself: the first frame is our caller.
  const USHORT count = RtlCaptureStackBackTrace(1, max_frames, pcs, nullptr);
  const bool symbols = symbols_ready();
  const HANDLE process = GetCurrentProcess();
  for (USHORT i = 0; i < count; ++i) {
    const auto pc = reinterpret_cast<std::uintptr_t>(pcs[i]);
    if (pc == 0) break;
    // The return address is past the call: look up the call itself.
    const DWORD64 lookup = pc - 1;
    Frame frame{pc, image_of(pcs[i], image_names[i]), nullptr, nullptr, 0};
    if (symbols) {
      alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256];
      auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
      symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
      symbol->MaxNameLen = 255;
      DWORD64 offset = 0;
      if (SymFromAddr(process, lookup, &offset, symbol)) {
        std::snprintf(function_names[i], sizeof function_names[i], "%s", symbol->Name);
        frame.function = function_names[i];
      }
      IMAGEHLP_LINE64 line{};
      line.SizeOfStruct = sizeof line;
      DWORD displacement = 0;
      if (SymGetLineFromAddr64(process, lookup, &displacement, &line) && line.FileName != nullptr) {
        std::snprintf(file_names[i], sizeof file_names[i], "%s", line.FileName);
        frame.file = file_names[i];
        frame.line = static_cast<int>(line.LineNumber);
      }
    }
    if (!visit(frame, context)) break;
  }
  return true;
}

}  // namespace adequacy::platform
