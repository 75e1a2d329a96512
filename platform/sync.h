// Named mutexes shared by the programs of the desktop.
#pragma once

#include <string_view>

#include "platform/types.h"

MARGINO_DECLARE_HANDLE(HANDLE);

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Opens the mutex of that name, made when no process has it yet; every process of the
// desktop that opens the name shares it. Null when it cannot be made. The host takes
// neither attributes nor an initial owner.
HANDLE CreateMutex(void* attributes, BOOL initialOwner, std::string_view name);
// Waits until the calling thread owns the mutex (INFINITE), or only looks (0). A thread
// may own it again; each ownership is ended by one ReleaseMutex. A process that ends owning
// it lets it go.
DWORD WaitForSingleObject(HANDLE mutex, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE object);
