// What the Windows backend needs to know of a handle it was given.
#pragma once

#include <windows.h>

namespace adequacy::platform::win32 {

// Opened for appending alone (FILE_APPEND_DATA without FILE_WRITE_DATA, as
// an append mode opens files): every write goes to the end, other writers
// may append at any moment, and the handle must never be cut. A handle
// whose access the system does not tell counts as appending.
bool appends(HANDLE handle);

// How a handle's granted access is asked (NtQueryObject's form): the query
// appends(handle) uses, or a test's.
using ObjectQuery = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
bool appends(HANDLE handle, ObjectQuery query);

// No handle at all: a parent that passed no standard output leaves it null
// or invalid.
inline bool is_no_handle(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// The console's events as the system delivers them, on a thread of their own.
BOOL WINAPI on_console_control(DWORD control);

// Around the study's write of a line to a console, which waits while the
// console is in selection mode: only then may an event's thread cancel the
// study's I/O. A console takes a write whole, so a cancelled one put
// nothing out.
void begin_cancellable_write();
void end_cancellable_write();
// Whether the study is between the two: what an event's thread would cancel.
bool waits_in_cancellable_write();

// On the study's thread, at a safe point (a line's release, a console write
// that an event's thread cancelled): the noted event, if any, served now.
void serve_noted();
// Whether an event is noted and waits for the study to take it.
bool an_event_waits();

}  // namespace adequacy::platform::win32
