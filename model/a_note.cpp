// One annotation of a page.
#include "model/a_note.h"

aNote::~aNote() = default;

bool aNote::isNote() const { return kind.starts_with(u"NOTE"); }
