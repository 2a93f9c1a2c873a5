#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
TextEncoding encoding = TextEncoding::single_byte;
}

// A missing standard handle is no number another file could take, and
// writes to a closed pipe fail without a signal. What is left: no dialog
// (a fault outside the program's own handling, a drive that is not ready)
// may stop a script until someone clicks, and the code page that outside
// text is shown in is read.
void prepare_process() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  encoding = GetACP() == CP_UTF8 ? TextEncoding::utf8 : TextEncoding::single_byte;
}

TextEncoding text_encoding() { return encoding; }

// The whole 32-bit condition code is the exit status.
// The event's thread is the system's own, apart from the study's.
std::uintptr_t current_thread() { return GetCurrentThreadId(); }

void end_process(std::uint32_t status) { ExitProcess(status); }

// STATUS_CONTROL_C_EXIT: what Windows itself gives a console program ended
// by control-C.
void end_process_by_control_c() { ExitProcess(0xC000013Au); }

void wait_for_end() {
  for (;;) Sleep(INFINITE);
}

}  // namespace adequacy::platform
