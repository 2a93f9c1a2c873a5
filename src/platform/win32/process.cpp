#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/code_page.h"

namespace adequacy::platform {

namespace {
CharacterSet characters = CharacterSet::ascii();
}

// A missing standard handle is no number another file could take, and
// writes to a closed pipe fail without a signal. What is left: no dialog
// (a fault outside the program's own handling, a drive that is not ready)
// may stop a script until someone clicks, and the code page that outside
// text is shown in is read.
void prepare_process() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  characters = win32::character_set_of_code_page(GetACP());
}

const CharacterSet& character_set() { return characters; }

// The event's thread is the system's own, apart from the study's.
std::uintptr_t current_thread() { return GetCurrentThreadId(); }

// The whole 32-bit condition code is the exit status.
void end_process(std::uint32_t status) { ExitProcess(status); }

// STATUS_CONTROL_C_EXIT: what Windows itself gives a console program ended
// by control-C.
void end_process_by_control_c() { ExitProcess(0xC000013Au); }

void wait_for_end() {
  for (;;) Sleep(INFINITE);
}

}  // namespace adequacy::platform
