// The caption's buttons: where they sit, how they are drawn and what a press on them answers.
#include "host/win/caption_buttons.h"

#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/dialog.h"

namespace host::win {

namespace {

constexpr int kButtonWidth = 16, kButtonHeight = 14, kGap = 2;

// A raised button face with its glyph in the middle.
void PaintButtonFace(HDC dc, const RECT& r) {
  // Draws a raised face: highlight on the outer left and top edges, the darkest shadow on the
  // outer right and bottom edges, and the ordinary shadow one pixel inside those two, over a
  // face-coloured fill.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  SysColorLine(dc, r.left, r.bottom - 1, r.left, r.top, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.left, r.top, r.right - 1, r.top, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, COLOR_3DDKSHADOW);
  SysColorLine(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, COLOR_3DDKSHADOW);
  SysColorLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, COLOR_BTNSHADOW);
  SysColorLine(dc, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, COLOR_BTNSHADOW);
}

// Two diagonal strokes, two pixels wide, as the platform's close glyph.
void PaintCross(HDC dc, const RECT& r) {
  // Strokes start 4 pixels right of and 3 below the button's corner and span 8 pixels each way;
  // the second pass moves both strokes one pixel right, which makes them two pixels wide. The
  // second stroke runs from the lower left up to the upper right.
  int x = r.left + 4, y = r.top + 3, n = 8;
  for (int d = 0; d < 2; ++d) {
    SysColorLine(dc, x + d, y, x + d + n, y + n, COLOR_BTNTEXT);
    SysColorLine(dc, x + d, y + n - 1, x + d + n, y - 1, COLOR_BTNTEXT);
  }
}

void PaintQuestionMark(HDC dc, const RECT& r) {
  // The font is made and deleted on each paint, and the previous font is selected back before the
  // delete, so the DC never keeps a deleted font. The negative height asks GDI for a character
  // height.
  HFONT f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, ToGdiObj(f));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // One pixel comes off the right and bottom so that the mark centres within the face rather than
  // on its dark edges.
  RECT text{r.left, r.top, r.right - 1, r.bottom - 1};
  DrawText(dc, "?", &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(f));
}

// Right and bottom are exclusive, so an empty RECT{} contains no point and a missing button is
// never hit.
bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CaptionButtons CaptionButtonsOf(DWORD style, DWORD exStyle, int windowWidth) {
  CaptionButtons b;
  // Every bit of WS_CAPTION and also WS_SYSMENU must be set; otherwise both rectangles stay empty.
  if ((style & WS_CAPTION) != WS_CAPTION || !(style & WS_SYSMENU)) return b;
  RECT in = ClientInset(style, exStyle);
  // ClientInset counts a client edge of 2 pixels on the left and top, so removing it leaves the
  // frame width, and the caption band runs from there down to the client edge.
  int edge = in.left - ((exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
  int captionTop = edge, captionBottom = in.top - ((exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
  // The height is at most 14 and leaves at least 2 pixels above and below. For example, an
  // 18-pixel band gives 14 with top 2 below the band, and a 16-pixel band gives 12 with top also 2
  // below.
  int height = std::min(kButtonHeight, captionBottom - captionTop - 4);
  int top = captionTop + (captionBottom - captionTop - height) / 2;
  // For example, with windowWidth 200 and edge 3, right is 195 and close spans x 179 to 195.
  int right = windowWidth - edge - kGap;
  b.close = RECT{right - kButtonWidth, top, right, top + height};
  // The help button takes the place of the minimise and maximise buttons, beside the close one.
  if ((exStyle & WS_EX_CONTEXTHELP) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
    b.help = RECT{b.close.left - kGap - kButtonWidth, top, b.close.left - kGap, top + height};
  return b;
}

// The two rectangles never overlap, because help ends kGap left of close, so the order of the
// checks changes nothing.
LRESULT CaptionButtonHit(const CaptionButtons& b, POINT windowPoint) {
  if (Inside(b.close, windowPoint)) return HTCLOSE;
  if (Inside(b.help, windowPoint)) return HTHELP;
  return HTNOWHERE;
}

void PaintCaptionButtons(HDC windowDC, const CaptionButtons& b) {
  // The width tests skip the empty rectangle of a button that the window lacks.
  if (b.close.right > b.close.left) {
    PaintButtonFace(windowDC, b.close);
    PaintCross(windowDC, b.close);
  }
  if (b.help.right > b.help.left) {
    PaintButtonFace(windowDC, b.help);
    PaintQuestionMark(windowDC, b.help);
  }
}

}  // namespace host::win
