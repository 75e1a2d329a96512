// The host's prefix: the folder that holds the registry hive (like a Wine
// prefix). MARGINO_PREFIX moves it; the default is under the user's data folder.
#pragma once

#include <string>

namespace host::registry {

// The prefix folder, created (with its parents) when missing.
std::string PrefixDir();
// The hive file inside the prefix.
std::string HivePath();
// Switches this process to another prefix; the hive is reopened there.
void UsePrefix(const std::string& dir);

// The user's documents folder (XDG), as the "Personal" shell folder of a new prefix.
std::string UserDocumentsDir();

// Registry path of the shell folders key below HKEY_CURRENT_USER.
inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Where a new hive says that Simple MAPI is offered (value "MAPI" = "1"), below HKEY_LOCAL_MACHINE.
inline constexpr const char* kMessagingSubsystemKey =
    "SOFTWARE\\Microsoft\\Windows Messaging Subsystem";

// Sets the "Personal" shell folder (the documents folder); false when the hive refuses.
bool SetDocumentsFolder(const std::string& folder);

// Fills a newly created hive: shell folders and locale values.
void SeedNewHive();

// Creates a folder and its missing parents; false when that fails.
bool MakeDirs(const std::string& path);

}  // namespace host::registry
