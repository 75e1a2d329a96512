// The dialog in which the note style is edited, with a sample note and a sample reference line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/color_choice.h"
#include "config/font_choice.h"
#include "config/style_dialog_frame.h"
#include "config/val_pair.h"
#include "settings/margino_opts.h"

// Edits a copy of the note style; Collect builds the result from the choice lists, the two colour
// choosers and the font chooser, and every command repaints the two samples.
class TNoteStyleDialog : public TStyleDialogShell<TNoteStyleDialog, NoteStyle> {
 public:
  // Choice lists: lineTypes holds four line kinds and lineWidths the widths "0" to "4".
  std::vector<valPair> lineTypes, lineWidths;
  NoteStyle style;
  // Texts drawn in the note sample and under the reference line.
  std::string sampleNote;
  std::string sampleText;
  TColorChoice lineColorDialog;
  TColorChoice noteColorDialog;
  TFontChoice fontDialog;

  TNoteStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                   const NoteStyle& style);

 private:
  friend class TStyleDialogShell<TNoteStyleDialog, NoteStyle>;
  void StartUp(HWND dialog);
  LRESULT Command(HWND dialog, WPARAM wParam);
  NoteStyle Collect(HWND dialog) const;
  void Preview(HWND dialog);
  void PaintNoteSample(HWND sample, const NoteStyle& s);
  void PaintLineSample(HWND sample, const NoteStyle& s);
};
