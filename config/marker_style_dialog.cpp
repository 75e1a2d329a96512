// The marker style dialog: start-up from the style, commands, closing, help and the preview.
#include "config/marker_style_dialog.h"

#include <string>

#include "bar/barutil.h"
#include "config/style_dialog_frame.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "resources/dialog_templates.h"

namespace {

// Control IDs within the marker dialog's template. The tests toggle 403 as the bold box.
constexpr int kTextBox = 112, kBgBox = 113, kTextButton = 102, kBgButton = 103, kBold = 403,
              kItalic = 404, kEffects = 405, kDistances = 410, kPositions = 411, kLeftMark = 413,
              kRightMark = 414;

}  // namespace

TMarkerStyleDialog::TMarkerStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                                       const MarkerStyle& style)
    : TStyleDialogShell(templateId, std::move(helpFile), owner),
      distances(PlainValues({"-2", "-1", "0", "+1", "+2"})),
      positions(PlainValues({"-2", "-1", "0", "+1", "+2"})),
      style(style) {
  const char* values[] = {"none", "overline", "line-through", "underline"};
  // The four effects pair their stored values with captions 2040 to 2043 from the dialog texts, in
  // the same order.
  for (int i = 0; i < 4; ++i) effects.push_back({values[i], DialogText(2040 + i), -1});
}

void TMarkerStyleDialog::StartUp(HWND dialog) {
  LoadDialogTexts(dialog, 2000,
                  {2101, 2102, 2103, 2402, 2403, 2404, 2406, 2407, 2408, 2409, 412, 415, 416});
  StartColour(dialog, style.text, kTextBox, kTextButton, textColorDialog);
  StartColour(dialog, style.bg, kBgBox, kBgButton, bgColorDialog);
  FillChoiceList(dialog, kEffects, effects, style.effect, "none");
  FillChoiceList(dialog, kDistances, distances, style.dist, "0");
  FillChoiceList(dialog, kPositions, positions, style.pos, "0");
  CheckDlgButton(dialog, kBold, style.bold ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kItalic, style.italics ? BST_CHECKED : BST_UNCHECKED);
}

void TMarkerStyleDialog::StartColour(HWND dialog, const std::string& text, int box, int button,
                                     TColorChoice& c) {
  // A text of "#" alone means no colour: the box is unchecked, the button disabled and the choice
  // set to COLOR_NONE. Any other text is parsed as hex.
  bool some = text != "#";
  CheckDlgButton(dialog, box, some ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, button), some);
  c.color = some ? HexToColor(text) : COLOR_NONE;
}

LRESULT TMarkerStyleDialog::Command(HWND dialog, WPARAM wParam) {
  // wParam is compared whole with the IDs, so only notices whose high word is 0, such as button
  // clicks, match. Every command then invalidates the dialog so the preview repaints.
  if (wParam == kTextButton) textColorDialog.Execute(dialog);
  if (wParam == kBgButton) bgColorDialog.Execute(dialog);
  if (wParam == kTextBox) ToggleColour(dialog, kTextBox, kTextButton, style.text, textColorDialog);
  if (wParam == kBgBox) ToggleColour(dialog, kBgBox, kBgButton, style.bg, bgColorDialog);
  InvalidateRect(dialog, nullptr, TRUE);
  return FALSE;
}

// The box's own click has already turned it; the button's state says what it was.
void TMarkerStyleDialog::ToggleColour(HWND dialog, int box, int button, const std::string& text,
                                      TColorChoice& c) {
  HWND b = GetDlgItem(dialog, button);
  // An enabled button means the box was on before this click, so colour is switched off.
  if (IsWindowEnabled(b)) {
    CheckDlgButton(dialog, box, BST_UNCHECKED);
    EnableWindow(b, FALSE);
    c.color = COLOR_NONE;
    return;
  }
  CheckDlgButton(dialog, box, BST_CHECKED);
  EnableWindow(b, TRUE);
  // Turning colour back on reuses the style's stored text when there is one, and otherwise asks
  // through the colour dialog.
  if (!text.empty())
    c.color = HexToColor(text);
  else
    c.Execute(dialog);
}

MarkerStyle TMarkerStyleDialog::Collect(HWND dialog) const {
  MarkerStyle s;
  s.effect = SelectedValue(dialog, kEffects, effects);
  s.dist = SelectedValue(dialog, kDistances, distances);
  s.pos = SelectedValue(dialog, kPositions, positions);
  s.bold = IsDlgButtonChecked(dialog, kBold) == BST_CHECKED;
  s.italics = IsDlgButtonChecked(dialog, kItalic) == BST_CHECKED;
  // The colour counts only while its button is enabled; otherwise ColourText gets false for that
  // colour.
  s.text = ColourText(IsWindowEnabled(GetDlgItem(dialog, kTextButton)), textColorDialog);
  s.bg = ColourText(IsWindowEnabled(GetDlgItem(dialog, kBgButton)), bgColorDialog);
  return s;
}

void TMarkerStyleDialog::Preview(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  MarkerStyle s = Collect(dialog);
  RECT frame, left, right;
  GetWindowRect(dialog, &frame);
  GetWindowRect(GetDlgItem(dialog, kLeftMark), &left);
  GetWindowRect(GetDlgItem(dialog, kRightMark), &right);
  // Window, not client, coordinates: the preview sits lower by the frame.
  for (RECT* r : {&left, &right}) {
    r->left -= frame.left;
    r->right -= frame.left;
    r->top -= frame.top;
    r->bottom -= frame.top;
  }
  // HexToRgb returns -1 for no colour, and the DC's own colour then stays in place.
  if (HexToRgb(s.bg) != -1) SetBkColor(dc, static_cast<COLORREF>(HexToRgb(s.bg)));
  if (HexToRgb(s.text) != -1) SetTextColor(dc, static_cast<COLORREF>(HexToRgb(s.text)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The host's fonts carry no pitch and family to pass on.
  HFONT font = CreateFont(tm.tmHeight, tm.tmAveCharWidth, 0, 0, s.bold ? FW_BOLD : FW_NORMAL,
                          s.italics, s.effect == "underline", s.effect == "line-through", 0, 0, 0,
                          0, 0, "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(font));
  SetBkMode(dc, OPAQUE);
  SetTextCharacterExtra(dc, StyleNumber(s.dist));
  SetTextAlign(dc, TA_BASELINE);
  GetTextMetrics(dc, &tm);
  // The text runs from the left mark's right edge to 3 pixels short of the right mark. Its bottom
  // is the left mark's top shifted by the position value, and its top is one text height above
  // that.
  RECT text{left.right, 0, right.left - 3, left.top + StyleNumber(s.pos)};
  text.top = text.bottom - tm.tmHeight;
  DrawText(dc, "Abcdef", &text, 0x125);
  SIZE size;
  GetTextExtentPoint32(dc, "Abcdef", &size);
  HPEN pen = nullptr;
  HGDIOBJ oldPen = nullptr;
  // CreateFont has no overline, so a 1-pixel line is drawn by hand in the text colour, or in black
  // when there is none.
  if (s.effect == "overline") {
    std::int32_t ink = HexToRgb(s.text);
    pen = CreatePen(PS_SOLID, 1, ink == -1 ? RGB(0, 0, 0) : static_cast<COLORREF>(ink));
    oldPen = SelectObject(dc, ToGdiObj(pen));
    // Centres the line over the text: a rect 100 wide holding text 60 wide gives m 20, so the line
    // runs from left+20 to right-20.
    int m = (text.right - text.left - size.cx) / 2;
    int y = text.top - tm.tmHeight + 4;
    MoveToEx(dc, text.left + m, y, nullptr);
    LineTo(dc, text.right - m, y);
  }
  // The original font and pen are selected back in before the created ones are deleted.
  SelectObject(dc, oldFont);
  DeleteObject(ToGdiObj(font));
  if (pen) {
    SelectObject(dc, oldPen);
    DeleteObject(ToGdiObj(pen));
  }
  EndPaint(dialog, &ps);
}
