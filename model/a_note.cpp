// One annotation of a page.
#include "model/a_note.h"

aNote::~aNote() = default;
