// The creation time and owner that new annotations take from the system.
#pragma once

#include <cstdint>
#include <functional>

#include "model/my_doc.h"
#include "platform/system.h"

// Days since 30 December 1899, the fraction being the time of day.
DateTime DateTimeFromSystemTime(const SYSTEMTIME& time);
// The calendar date and time of a DateTime, to the millisecond (rounded).
SYSTEMTIME SystemTimeFromDateTime(DateTime value);

// The local time on the host's clock and the user name of the settings store
// (which asks the user once when none is stored), in the language that
// languageBase answers at the time of the call.
myDoc::CreationDefaults SystemCreationDefaults(std::function<std::int32_t()> languageBase);
