// What differs between the compilers the program is built with.
#pragma once

// Calls to a no-return failure routine must stay apart: merged into one, they
// lose the line of the statement that failed, which the traceback shows.
#if defined(__clang__)
#define ADEQUACY_NO_MERGE [[clang::nomerge]]
#else
#define ADEQUACY_NO_MERGE
#endif
