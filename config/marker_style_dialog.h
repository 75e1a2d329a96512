// The dialog in which one text-marker style is edited, with a preview of the marked word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/color_choice.h"
#include "config/style_dialog_frame.h"
#include "config/val_pair.h"
#include "settings/margino_opts.h"

// Edits a copy of one marker style; the tests show that Enter or OK ends with 1 and a result built
// from the controls, while Escape, cancel or closing ends with 0 and leaves result as it was.
class TMarkerStyleDialog : public TStyleDialogShell<TMarkerStyleDialog, MarkerStyle> {
 public:
  std::vector<valPair> distances, positions, effects;
  MarkerStyle style;
  // Each colour has a tick box that enables its button; a style text other than "#" starts ticked.
  TColorChoice textColorDialog;
  TColorChoice bgColorDialog;

  TMarkerStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                     const MarkerStyle& style);

 private:
  friend class TStyleDialogShell<TMarkerStyleDialog, MarkerStyle>;
  void StartUp(HWND dialog);
  void StartColour(HWND dialog, const std::string& text, int box, int button, TColorChoice& c);
  LRESULT Command(HWND dialog, WPARAM wParam);
  void ToggleColour(HWND dialog, int box, int button, const std::string& text, TColorChoice& c);
  MarkerStyle Collect(HWND dialog) const;
  void Preview(HWND dialog);
};
