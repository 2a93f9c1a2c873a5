// Coverage builds only: a Windows process of the program or of its tests
// that ends by ExitProcess writes its coverage data first; ExitProcess runs
// none of the exit handlers that write the data of a plain --coverage
// build. Every call goes through the import's pointer, which the linker
// points here (--wrap=__imp_ExitProcess); a later normal exit writes
// nothing twice.
#include <windows.h>

extern "C" void __gcov_dump();

extern "C" {
extern void(WINAPI* __real___imp_ExitProcess)(UINT);

namespace {
[[noreturn]] void WINAPI flush_then_exit(UINT status) {
  __gcov_dump();
  __real___imp_ExitProcess(status);
  __builtin_unreachable();
}
}  // namespace

void(WINAPI* __wrap___imp_ExitProcess)(UINT) = flush_then_exit;
}
