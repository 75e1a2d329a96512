// Opening files, folders and addresses with the desktop's programs.
#pragma once

#include <string_view>

#include "platform/window.h"

// Opens `file` (a folder, a document or an address) with the desktop's program
// for it. Answers a value above 32 on success, as the platform does.
HINSTANCE ShellExecute(HWND owner, std::string_view verb, std::string_view file,
                       std::string_view parameters, std::string_view directory, int show);
