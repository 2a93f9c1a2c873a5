// A test-only Windows program: starts a program the ways a Windows parent
// can that a shell cannot show, and writes its exit status to STATUS as
// 0xXXXXXXXX: the whole Windows status, whatever becomes of the process
// after it ended (under Wine, its Unix status may tell another story).
//
//   launch STATUS inherit PROGRAM [ARG...]    the handles it was given
//   launch STATUS no-output PROGRAM [ARG...]  no standard output at all (a
//                                             null handle)
//   launch STATUS append LOG PROGRAM [ARG...] standard output LOG, opened for
//                                             appending alone (FILE_APPEND_DATA,
//                                             as Go's and Rust's append modes
//                                             open it)
//
// Ends with the program's status; 64 to 68 when it cannot start it or say.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 64;
  const wchar_t* status_file = argv[1];
  const std::wstring mode = argv[2];
  int first = 3;
  HANDLE output = nullptr;
  if (mode == L"append") {
    if (argc < 5) return 64;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileW(argv[3], FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return 65;
    first = 4;
  } else if (mode == L"inherit") {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
  } else if (mode != L"no-output") {
    return 64;
  }
  std::wstring command;
  for (int i = first; i < argc; ++i) command += std::wstring(i > first ? L" \"" : L"\"") + argv[i] + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = output;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
    return 66;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(process.hProcess, &status)) return 67;
  FILE* file = _wfopen(status_file, L"w");
  if (file == nullptr) return 68;
  std::fprintf(file, "0x%08lX\n", static_cast<unsigned long>(status));
  if (std::fclose(file) != 0) return 68;
  return static_cast<int>(status);
}
