// What marking a selection asks of the marker, beyond what the model asks.
#pragma once

#include "model/marker_side.h"

class myDoc;

class MarkingSide : public MarkerSide {
 public:
  // The window's model as it is now (nested UI may replace it); none without a site.
  virtual myDoc* document() = 0;
  // The explorer bar shows the notes (else a note opens as a floating window).
  virtual bool barVisible() = 0;

 protected:
  ~MarkingSide() = default;
};
