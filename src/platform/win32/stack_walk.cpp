#include <windows.h>

#include <backtrace.h>
#include <cstring>

#include "platform/frame_lookup.h"
#include "platform/platform.h"
#include "platform/win32/fault.h"
#include "platform/win32/image_file.h"

namespace adequacy::platform {

namespace {
// The frames come from the system's unwinder; their names and lines from the
// program's own DWARF debug information, read by GCC's libbacktrace, as on
// POSIX. The system's dbghelp reads no DWARF on Windows itself.
constexpr int max_frames = 64;

// Base names outlive the walk: one slot per frame.
// A file name is at most 255 wide characters: at most three bytes each in
// an ANSI code page (UTF-8's, for the characters of one UTF-16 unit).
constexpr int max_image_name = 3 * 256;
char image_names[max_frames][max_image_name];

// The module whose code holds `pc`, or null.
HMODULE module_of(const void* pc) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(pc), &module)) {
    return nullptr;
  }
  return module;
}

// The image's file name in the ANSI code page, as the report's other text,
// taken from its wide path: an ANSI path stops at 259 characters, and
// would cut the name of an image in a deep folder.
const char* image_of(HMODULE module, char* out, int capacity) {
  static wchar_t path[win32::max_image_path];
  const DWORD length = module == nullptr ? 0 : GetModuleFileNameW(module, path, win32::max_image_path);
  if (length == 0 || length >= win32::max_image_path) return nullptr;
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c != L'\0'; ++c) {
    if (*c == L'\\' || *c == L'/') name = c + 1;
  }
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, out, capacity, nullptr, nullptr) == 0) return nullptr;
  return out;
}

wchar_t executable_wide[win32::max_image_path];
char executable_utf8[4 * win32::max_image_path];

// The base the image was linked for, from the file's own header.
bool linked_base(std::uintptr_t& base) {
  const HANDLE file = CreateFileW(executable_wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  // What is added to a code address of the running image to find it in the
  // debug information.
  std::uintptr_t bias = 0;
  std::uintptr_t loaded_at = 0;
};
DebugInformation debug;

// A routine whose name the debug information must give for its own address.
__attribute__((noinline, used)) void known_routine() { asm volatile(""); }

int names_known_routine(void* found, std::uintptr_t, const char*, int, const char* function) {
  if (function != nullptr && std::strstr(function, "known_routine") != nullptr) *static_cast<bool*>(found) = true;
  return 0;
}

// Where the image is loaded may not be where it was linked (address space
// layout randomisation). Whether libbacktrace's PE reader adds the load
// address itself depends on its release (GCC 12's does not, later ones do),
// so the bias is decided once, here, from an address of the program's own:
// the one under which the debug information names it.
bool decide_bias(std::uintptr_t linked_at) {
  const auto known = reinterpret_cast<std::uintptr_t>(&known_routine);
  for (const std::uintptr_t bias : {linked_at - debug.loaded_at, std::uintptr_t{0}}) {
    bool found = false;
    backtrace_pcinfo(debug.state, known + bias, names_known_routine, ignore_error, &found);
    if (found) {
      debug.bias = bias;
      return true;
    }
  }
  return false;
}
}  // namespace

// Made at start-up and kept. A program whose debug information cannot be
// read, or does not name its own routine at either bias, lists its frames
// all the same, as "Unknown".
void prepare_stack_walk() {
  std::uintptr_t linked_at = 0;
  if (debug.state != nullptr || !win32::own_image_name(executable_wide, executable_utf8) || !linked_base(linked_at)) {
    return;
  }
  debug.loaded_at = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
  debug.state = backtrace_create_state(executable_utf8, 0, ignore_error, nullptr);
  if (debug.state != nullptr && !decide_bias(linked_at)) debug.state = nullptr;
}

namespace {
#if !defined(_WIN64)
// The committed part of the thread's own stack, where this walk runs too.
struct StackRange {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};
StackRange own_stack() {
  MEMORY_BASIC_INFORMATION region{};
  const int here = 0;
  if (VirtualQuery(&here, &region, sizeof region) == 0) return {};
  const auto low = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
  return {low, low + region.RegionSize};
}

// A word of the stack at `address`, if it lies inside it.
bool stack_word(const StackRange& stack, std::uintptr_t address, std::uintptr_t& word) {
  if (address % sizeof(std::uintptr_t) != 0 || address < stack.low || address + sizeof word > stack.high) return false;
  std::memcpy(&word, reinterpret_cast<const void*>(address), sizeof word);
  return true;
}

// A 32-bit fault's frames, from its own registers: the faulting
// instruction, then the callers by the frame-pointer chain (the program
// keeps its frame pointers). At a routine's first instruction (push %ebp)
// or its second (mov %esp,%ebp) the routine has no frame of its own yet:
// its return address is on top of the stack, and the chain starts at its
// caller's frame.
int fault_frames(const CONTEXT& fault, void** pcs) {
  const StackRange stack = own_stack();
  int count = 0;
  pcs[count++] = reinterpret_cast<void*>(static_cast<std::uintptr_t>(fault.Eip));
  // The guard takes only faults at the program's own code, which it can read.
  unsigned char code[2];
  std::memcpy(code, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(fault.Eip)), sizeof code);
  std::uintptr_t word = 0;
  const std::uintptr_t esp = fault.Esp;
  if (code[0] == 0x55 && stack_word(stack, esp, word)) {
    pcs[count++] = reinterpret_cast<void*>(word);
  } else if (code[0] == 0x89 && code[1] == 0xE5 && stack_word(stack, esp + 4, word)) {
    pcs[count++] = reinterpret_cast<void*>(word);
  }
  std::uintptr_t frame = fault.Ebp;
  while (count < max_frames) {
    std::uintptr_t caller_frame = 0;
    std::uintptr_t return_address = 0;
    if (!stack_word(stack, frame, caller_frame) || !stack_word(stack, frame + 4, return_address) ||
        return_address == 0) {
      break;
    }
    pcs[count++] = reinterpret_cast<void*>(return_address);
    // Each caller's frame lies above its callee's: anything else is no chain.
    if (caller_frame <= frame) break;
    frame = caller_frame;
  }
  return count;
}
#endif

// The frames of the walk, innermost first: from the fault's own context on
// 32 bits, where the system's walk from inside the handler skips the
// faulting routine; otherwise the system's (64-bit unwinding passes through
// the exception's dispatch to the faulting statement).
__attribute__((noinline)) int frames_of_walk(void** pcs) {
#if !defined(_WIN64)
  if (win32::faulting_context != nullptr) return fault_frames(*win32::faulting_context, pcs);
#endif
  // Skip this function and walk_stack: the first frame is walk_stack's caller.
  return RtlCaptureStackBackTrace(2, max_frames, pcs, nullptr);
}
}  // namespace

bool walk_stack(FrameVisitor visit, void* context) {
  void* pcs[max_frames];
  const int count = frames_of_walk(pcs);
  for (int i = 0; i < count; ++i) {
    const auto pc = reinterpret_cast<std::uintptr_t>(pcs[i]);
    if (pc == 0) break;
    const HMODULE module = module_of(pcs[i]);
    // A return address is past the call: look up the call itself, where
    // the linked image has it; the faulting instruction is looked up where
    // it is. A system library has no debug information here: its frames
    // are listed all the same.
    const bool in_program = debug.state != nullptr && reinterpret_cast<std::uintptr_t>(module) == debug.loaded_at;
    const std::uintptr_t linked = (pc == win32::faulting_pc ? pc : pc - 1) + debug.bias;
    if (!visit_frames_of(in_program ? debug.state : nullptr, pc, linked, image_of(module, image_names[i], max_image_name), visit,
                         context)) {
      return true;
    }
  }
  return true;
}

}  // namespace adequacy::platform
