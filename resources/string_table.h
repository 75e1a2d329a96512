// The string table both deliverables carry, and the module that holds it.
#pragma once

#include <cstddef>

#include "platform/system.h"

// Every string resource, UTF-8 in the source.
extern const StringResource kStringTable[];
extern const std::size_t kStringTableSize;

// The module whose code holds the table; its table is registered with the
// platform the first time this is asked.
HINSTANCE ThisModule();
