// What marking a selection asks of the marker, beyond what the model asks.
#pragma once

#include <string>

#include "model/marker_side.h"
#include "platform/page.h"

class myDoc;

// The current text selection of a browser window and the address of the
// document that holds it.
struct TextSelection {
  ComPtr<IHTMLSelectionObject> selection;  // none while busy or nothing is selected
  std::u16string address;
};

class MarkingSide : public MarkerSide {
 public:
  // The window's model as it is now (nested UI may replace it); none without a site.
  virtual myDoc* document() = 0;
  // The explorer bar shows the notes (else a note opens as a floating window).
  virtual bool barVisible() = 0;
  // The selection of the window's documents and frames.
  virtual TextSelection textSelection() = 0;

 protected:
  ~MarkingSide() = default;
};
