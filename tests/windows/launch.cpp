// A test-only Windows program: starts a program the ways a Windows parent
// can that a shell cannot show, and ends with its exit status.
//
//   launch no-output PROGRAM [ARG...]   no standard output at all (a null handle)
//   launch append LOG PROGRAM [ARG...]  standard output LOG, opened for
//                                       appending alone (FILE_APPEND_DATA, as
//                                       Go's and Rust's append modes open it)
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 64;
  const std::wstring mode = argv[1];
  int first = 2;
  HANDLE output = nullptr;
  if (mode == L"append") {
    if (argc < 4) return 64;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileW(argv[2], FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return 65;
    first = 3;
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
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
