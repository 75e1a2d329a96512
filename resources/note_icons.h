// The icons both deliverables carry: the note window's title-row buttons.
#pragma once

#include <cstddef>

#include "platform/gdi.h"

// Every icon resource, each with one picture at its own size.
const IconResource* NoteIconTable();
std::size_t NoteIconCount();
