// The dialog in which the note style is edited, with a sample note and a sample reference line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/color_choice.h"
#include "config/font_choice.h"
#include "config/val_pair.h"
#include "settings/margino_opts.h"

class TNoteStyleDialog {
 public:
  std::vector<valPair> lineTypes, lineWidths;
  NoteStyle style;
  std::string sampleNote;
  std::string sampleText;
  HWND owner = nullptr;
  std::string helpFile;
  std::int32_t templateId = 0;
  WNDPROC stub = nullptr;
  TColorChoice lineColorDialog;
  TColorChoice noteColorDialog;
  TFontChoice fontDialog;
  NoteStyle result;

  TNoteStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                   const NoteStyle& style);
  ~TNoteStyleDialog();
  TNoteStyleDialog(const TNoteStyleDialog&) = delete;
  TNoteStyleDialog& operator=(const TNoteStyleDialog&) = delete;

  // 1 when ended with OK (result then holds the edited style), else 0.
  int Execute();

  LRESULT DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void StartUp(HWND dialog);
  LRESULT Command(HWND dialog, WPARAM wParam);
  NoteStyle Collect(HWND dialog) const;
  void Preview(HWND dialog);
  void PaintNoteSample(HWND sample, const NoteStyle& s);
  void PaintLineSample(HWND sample, const NoteStyle& s);
};
