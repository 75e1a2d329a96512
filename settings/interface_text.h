// Interface texts: string resource base + n, in English (20000) or German (30000).
#pragma once

#include <string>

#include "platform/types.h"

// Reads string resource `id` of the module that holds this code (at most
// 1022 characters) as wide text; a missing resource gives "".
std::u16string LoadInterfaceText(UINT id);
