// The browser's menu entry that starts the configuration program.
#pragma once

#include <string>

#include "platform/com.h"

inline constexpr GUID kMenuEntryId = MakeGuid("{2D8F6B13-A947-4C5E-B380-5E1A7C9F0D62}");
// The browser's class for menu entries that run a program.
inline constexpr const char* kRunProgramEntryClass = "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}";

// The entry's key below HKEY_LOCAL_MACHINE.
std::string MenuEntryKeyPath();
// The program's title and the entry's texts, in the code page; German only.
std::string MenuEntryText();
std::string MenuEntryStatusText();

// Writes the entry's four values in order (over any there); raises
// RegistryError naming the first value that could not be written.
void WriteMenuEntry();
// Removes the key with everything below it; a missing key is no error.
void RemoveMenuEntry();
