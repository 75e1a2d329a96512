// The style dialogs' shared frame: fixed texts, closing commands, help, colour texts.
#include "config/style_dialog_frame.h"

#include "platform/common_dialogs.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "resources/dialog_templates.h"

std::string DialogText(int id) {
  std::string text;
  LoadString(DialogModule(), static_cast<UINT>(id), &text, 48);
  return text;
}

void LoadDialogTexts(HWND dialog, int caption, std::initializer_list<int> texts) {
  SetWindowText(dialog, DialogText(caption));
  for (int id : texts) SetDlgItemText(dialog, id % 1000, DialogText(id));
}

int ClosingCommand(WPARAM wParam) {
  switch (wParam) {
    case 1:
    case 6:
    case 415:
      return 1;
    case 2:
    case 3:
    case 7:
    case 8:
    case 416:
      return 0;
  }
  return -1;
}

void ShowControlHelp(HWND dialog, const std::string& helpFile, std::int32_t templateId,
                     LPARAM helpInfo) {
  const auto* info = reinterpret_cast<const HELPINFO*>(helpInfo);
  if (!info || info->iCtrlId == 0) return;
  WinHelp(dialog, helpFile, HELP_CONTEXTPOPUP,
          static_cast<UINT_PTR>(templateId * 1000 + info->iCtrlId));
}

std::string ColourText(bool ticked, const TColorChoice& c) {
  if (!ticked || c.color == COLOR_NONE) return "#";
  return ColorToHex(c.color);
}

int StyleNumber(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}
