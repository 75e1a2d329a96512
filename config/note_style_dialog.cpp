// The note style dialog: start-up from the style, commands, closing, help and the two samples.
#include "config/note_style_dialog.h"

#include <cmath>

#include "bar/barutil.h"
#include "config/style_dialog_frame.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "resources/dialog_templates.h"

namespace {

// Control ids: the colour and font buttons, the two choice lists, and the two sample windows the
// preview draws into.
constexpr int kLineColour = 102, kNoteColour = 302, kFont = 402, kLineTypes = 410,
              kLineWidths = 411, kNoteSample = 303, kLineSample = 304;

}  // namespace

// lineWidths offers "0" to "4"; each line type pairs its stored value with dialog text 3040 +
// index, so the order of the values follows those texts.
TNoteStyleDialog::TNoteStyleDialog(std::int32_t templateId, std::string helpFile, HWND owner,
                                   const NoteStyle& style)
    : TStyleDialogShell(templateId, std::move(helpFile), owner),
      lineWidths(PlainValues({"0", "1", "2", "3", "4"})),
      style(style),
      sampleNote(DialogText(3050)),
      sampleText(DialogText(3051)) {
  const char* values[] = {"solid", "dotted", "dashed", "double"};
  for (int i = 0; i < 4; ++i) lineTypes.push_back({values[i], DialogText(3040 + i), -1});
}

void TNoteStyleDialog::StartUp(HWND dialog) {
  LoadDialogTexts(dialog, 3000, {3101, 3102, 3408, 3409, 3301, 3302, 3402, 412, 415, 416});
  // Only the length is checked: any colour text that is not 7 characters long, such as "#" or "",
  // takes the default before it becomes the chooser's colour.
  if (style.line.size() != 7) style.line = "#33CC33";
  lineColorDialog.color = HexToColor(style.line);
  if (style.note.size() != 7) style.note = "#FFFF99";
  noteColorDialog.color = HexToColor(style.note);
  fontDialog.face = style.fName;
  fontDialog.size = style.fSize;
  fontDialog.bold = style.fBold;
  fontDialog.italic = style.fItalic;
  // A stored value not in the list selects the fallback, so "wavy" shows as dashed and a width of
  // "9" as "1".
  FillChoiceList(dialog, kLineTypes, lineTypes, style.ltype, "dashed");
  FillChoiceList(dialog, kLineWidths, lineWidths, style.lwidth, "1");
}

LRESULT TNoteStyleDialog::Command(HWND dialog, WPARAM wParam) {
  // Every command, not only these three, leads to a repaint of the dialog and both samples, so a
  // list change also shows in the preview.
  if (wParam == kLineColour) lineColorDialog.Execute(dialog);
  if (wParam == kNoteColour) noteColorDialog.Execute(dialog);
  if (wParam == kFont) fontDialog.Execute(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  // The samples are windows of their own: the dialog's repaint draws into them.
  InvalidateRect(GetDlgItem(dialog, kNoteSample), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog, kLineSample), nullptr, TRUE);
  return FALSE;
}

NoteStyle TNoteStyleDialog::Collect(HWND dialog) const {
  NoteStyle s;
  s.ltype = SelectedValue(dialog, kLineTypes, lineTypes);
  s.lwidth = SelectedValue(dialog, kLineWidths, lineWidths);
  s.line = ColourText(true, lineColorDialog);
  s.note = ColourText(true, noteColorDialog);
  s.fSize = fontDialog.size;
  s.fName = fontDialog.face;
  s.fBold = fontDialog.bold;
  s.fItalic = fontDialog.italic;
  return s;
}

void TNoteStyleDialog::Preview(HWND dialog) {
  PAINTSTRUCT ps;
  // The empty BeginPaint and EndPaint pair validates the dialog's update region; the samples are
  // then painted from the controls' current state, not from style.
  BeginPaint(dialog, &ps);
  EndPaint(dialog, &ps);
  NoteStyle s = Collect(dialog);
  PaintNoteSample(GetDlgItem(dialog, kNoteSample), s);
  PaintLineSample(GetDlgItem(dialog, kLineSample), s);
}

void TNoteStyleDialog::PaintNoteSample(HWND sample, const NoteStyle& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(sample, &ps);
  // A negative height asks for that character height in pixels at 96 per inch: 10 points gives
  // lround(13.33) = 13, so -13.
  HFONT font = CreateFont(-static_cast<int>(std::lround(s.fSize * 96.0 / 72.0)), 0, 0, 0,
                          s.fBold ? FW_BOLD : FW_NORMAL, s.fItalic, 0, 0, 0, 0, 0, 0, 0,
                          s.fName.substr(0, 40));
  std::int32_t fill = HexToRgb(s.note);
  // A note colour that does not parse (-1) fills with white.
  HBRUSH brush = CreateSolidBrush(fill == -1 ? RGB(255, 255, 255) : static_cast<COLORREF>(fill));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(font));
  HGDIOBJ oldBrush = SelectObject(dc, ToGdiObj(brush));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(pen));
  RECT r;
  GetClientRect(sample, &r);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SetBkMode(dc, TRANSPARENT);
  RECT text{r.left + 2, r.top + 1, r.right - 1, r.bottom - 1};
  DrawText(dc, sampleNote, &text, DT_SINGLELINE);
  // The previous objects go back into the DC before the new ones are deleted, because a GDI object
  // still selected into a DC cannot be deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(ToGdiObj(font));
  DeleteObject(ToGdiObj(brush));
  DeleteObject(ToGdiObj(pen));
  EndPaint(sample, &ps);
}

void TNoteStyleDialog::PaintLineSample(HWND sample, const NoteStyle& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(sample, &ps);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  HFONT font = CreateFont(tm.tmHeight, tm.tmAveCharWidth, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                          "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(font));
  SetBkMode(dc, TRANSPARENT);
  RECT r;
  GetClientRect(sample, &r);
  // The text sits in the bottom band of the sample, one text height tall.
  r.top = r.bottom - tm.tmHeight;
  DrawText(dc, sampleText, &r, 0x125);
  SIZE size;
  GetTextExtentPoint32(dc, sampleText, &size);
  // Narrows the line to the width of the text, centred: a sample 100 wide with text 60 wide gives
  // m = 20, so the line runs from 20 to 80.
  int m = (r.right - r.left - size.cx) / 2;
  r.left += m;
  r.right -= m;
  // Lines go at r.bottom + n for n = width down to 1. With the 2 taken off here, width 3 lands on
  // rows -1, 0 and +1 relative to the client bottom, the last two below the window.
  r.bottom -= 2;
  // Double is drawn with a solid pen; only dotted and dashed change the pen style.
  int style = s.ltype == "dotted" ? PS_DOT : s.ltype == "dashed" ? PS_DASH : PS_SOLID;
  std::int32_t ink = HexToRgb(s.line);
  HPEN pen = CreatePen(style, 1, ink == -1 ? RGB(0, 0, 0) : static_cast<COLORREF>(ink));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(pen));
  for (int n = StyleNumber(s.lwidth); n >= 1; --n) {
    // Double leaves out the second row: width 4 draws rows +2, +1 and -1 relative to the bottom,
    // and width 2 draws only -1.
    if (s.ltype == "double" && n == 2) continue;
    MoveToEx(dc, r.left, r.bottom + n, nullptr);
    LineTo(dc, r.right, r.bottom + n);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(ToGdiObj(pen));
  DeleteObject(ToGdiObj(font));
  EndPaint(sample, &ps);
}
