#include <windows.h>

#include <backtrace.h>
#include <cstring>

#include "platform/frame_lookup.h"
#include "platform/platform.h"

namespace adequacy::platform {

namespace {
// The frames come from the system's unwinder; their names and lines from the
// program's own DWARF debug information, read by GCC's libbacktrace, as on
// POSIX. The system's dbghelp reads no DWARF on Windows itself.
constexpr int max_frames = 64;

// Base names outlive the walk: one slot per frame.
char image_names[max_frames][MAX_PATH];

// The module whose code holds `pc`, or null.
HMODULE module_of(const void* pc) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(pc), &module)) {
    return nullptr;
  }
  return module;
}

const char* image_of(HMODULE module, char* out) {
  if (module == nullptr || GetModuleFileNameA(module, out, MAX_PATH) == 0) return nullptr;
  const char* name = out;
  for (const char* c = out; *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/') name = c + 1;
  }
  return name;
}

char executable[MAX_PATH];

// The base the image was linked for, from the file's own header: the loader
// may put the image elsewhere (address space layout randomisation), and the
// debug information gives the addresses of the linked image.
bool linked_base(std::uintptr_t& base) {
  const HANDLE file = CreateFileA(executable, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static unsigned char header[4096];
  DWORD read = 0;
  const bool ok = ReadFile(file, header, sizeof header, &read, nullptr) != FALSE;
  CloseHandle(file);
  if (!ok || read < sizeof(IMAGE_DOS_HEADER)) return false;
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, header, sizeof dos);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
      static_cast<DWORD>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS) > read) {
    return false;
  }
  IMAGE_NT_HEADERS nt;
  std::memcpy(&nt, header + dos.e_lfanew, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE) return false;
  base = static_cast<std::uintptr_t>(nt.OptionalHeader.ImageBase);
  return true;
}

void ignore_error(void*, const char*, int) {}

struct DebugInformation {
  backtrace_state* state = nullptr;
  std::uintptr_t loaded_at = 0;  // where the image is
  std::uintptr_t linked_at = 0;  // where the debug information puts it
};

// Made at start-up and kept; it reads the file only at the first lookup.
const DebugInformation& debug_information() {
  static DebugInformation info;
  static bool made = false;
  if (made) return info;
  made = true;
  const HMODULE program = GetModuleHandleA(nullptr);
  if (GetModuleFileNameA(program, executable, MAX_PATH) == 0 || !linked_base(info.linked_at)) return info;
  info.loaded_at = reinterpret_cast<std::uintptr_t>(program);
  info.state = backtrace_create_state(executable, 0, ignore_error, nullptr);
  return info;
}

}  // namespace

void prepare_stack_walk() { debug_information(); }

bool walk_stack(FrameVisitor visit, void* context) {
  void* pcs[max_frames];
  // Skip this function itself: the first frame is our caller.
  const USHORT count = RtlCaptureStackBackTrace(1, max_frames, pcs, nullptr);
  const DebugInformation& debug = debug_information();
  for (USHORT i = 0; i < count; ++i) {
    const auto pc = reinterpret_cast<std::uintptr_t>(pcs[i]);
    if (pc == 0) break;
    const HMODULE module = module_of(pcs[i]);
    // The return address is past the call: look up the call itself, where
    // the linked image has it. A system library has no debug information
    // here: its frames are listed all the same.
    const bool in_program = debug.state != nullptr && reinterpret_cast<std::uintptr_t>(module) == debug.loaded_at;
    const std::uintptr_t linked = pc - 1 - debug.loaded_at + debug.linked_at;
    if (!visit_frames_of(in_program ? debug.state : nullptr, pc, linked, image_of(module, image_names[i]), visit,
                         context)) {
      return true;
    }
  }
  return true;
}

}  // namespace adequacy::platform
