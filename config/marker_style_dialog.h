// The dialog in which one text-marker style is edited, with a preview of the marked word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/color_choice.h"
#include "config/val_pair.h"
#include "settings/margino_opts.h"

class TMarkerStyleDialog {
 public:
  std::vector<valPair> distances, positions, effects;
  MarkerStyle style;
  HWND owner = nullptr;
  WNDPROC stub = nullptr;
  std::string helpFile;
  std::int32_t templateId = 0;
  TColorChoice textColorDialog;
  TColorChoice bgColorDialog;
  MarkerStyle result;

  TMarkerStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                     const MarkerStyle& style);
  ~TMarkerStyleDialog();
  TMarkerStyleDialog(const TMarkerStyleDialog&) = delete;
  TMarkerStyleDialog& operator=(const TMarkerStyleDialog&) = delete;

  // 1 when ended with OK (result then holds the edited style), else 0.
  int Execute();

  LRESULT DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void StartUp(HWND dialog);
  void StartColour(HWND dialog, const std::string& text, int box, int button, TColorChoice& c);
  LRESULT Command(HWND dialog, WPARAM wParam);
  void ToggleColour(HWND dialog, int box, int button, const std::string& text, TColorChoice& c);
  MarkerStyle Collect(HWND dialog) const;
  void Preview(HWND dialog);
};
