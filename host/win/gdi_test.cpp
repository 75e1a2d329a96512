// Drawing: device values, MulDiv, objects and their lifetimes, pixels of lines and fills, text.
#include <gtest/gtest.h>

#include "host/win/window_testing.h"
#include "platform/gdi.h"

namespace {

TEST(Gdi, DeviceValuesAndMulDiv) {
  // The screen values are fixed: 96 dots per inch and a 1280 by 1024 screen, the same numbers
  // GetSystemMetrics gives for the full-screen sizes.
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 1024);
  // Each case is n times num over den, rounded to nearest with halves away from zero. 8*96/72 is
  // 10.67 and gives 11, and ±5*3/2 is ±7.5 and gives ±8. A zero divisor, and 0x7FFFFFFF*2, whose
  // result overflows an int, both answer -1.
  struct Case {
    int n, num, den, want;
  } cases[] = {{8, 96, 72, 11}, {10, 96, 72, 13},       {-5, 3, 2, -8},   {5, 3, 2, 8},
               {7, 1, 0, -1},   {0x7FFFFFFF, 2, 1, -1}, {9, -96, 72, -12}};
  for (auto& c : cases)
    EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
}

// Each test gets a 40 by 30 popup STATIC window and its context, filled with the window colour.
// The pixel checks below expect white wherever nothing was drawn.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd =
        CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    dc = GetDC(hwnd);
    RECT all{0, 0, 40, 30};
    // The brush handle is the system colour index plus one, which BrushColor accepts in place of a
    // created brush.
    FillRect(dc, &all, HandleFromValue<HBRUSH>(COLOR_WINDOW + 1));
  }
  void TearDown() override {
    // The context is released before its window is destroyed.
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
  }
  HWND hwnd = nullptr;
  HDC dc = nullptr;
};

TEST_F(Canvas, LinesLeaveOutTheirEndPointAndRectanglesUsePenAndBrush) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(pen));
  // A line from (2,2) to (10,2) colours x 2 to 9, because the end point is left out.
  MoveToEx(dc, 2, 2, nullptr);
  LineTo(dc, 10, 2);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 2), RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(dc, ToGdiObj(brush));
  // The outline takes the pen and the inside takes the brush. The rectangle covers x 5 to 14 and y
  // 10 to 19.
  Rectangle(dc, 5, 10, 15, 20);
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 0, 0));       // outline
  EXPECT_EQ(GetPixel(dc, 14, 19), RGB(255, 0, 0));      // last pixel inside
  EXPECT_EQ(GetPixel(dc, 10, 15), RGB(0, 0, 255));      // fill
  EXPECT_EQ(GetPixel(dc, 15, 20), RGB(255, 255, 255));  // right and bottom excluded
  // Selected objects are not deleted; after deselection they are.
  EXPECT_FALSE(DeleteObject(ToGdiObj(pen)));
  // SelectObject hands back the object it replaced, so restoring the old pen returns ours and
  // leaves ours selected nowhere.
  EXPECT_EQ(SelectObject(dc, oldPen), ToGdiObj(pen));
  EXPECT_EQ(SelectObject(dc, oldBrush), ToGdiObj(brush));
  EXPECT_TRUE(DeleteObject(ToGdiObj(pen)));
  EXPECT_TRUE(DeleteObject(ToGdiObj(brush)));
  // The second delete fails because the handle is already gone. Selecting or filling with that
  // handle then fails too.
  EXPECT_FALSE(DeleteObject(ToGdiObj(brush)));
  EXPECT_EQ(SelectObject(dc, ToGdiObj(brush)), nullptr);  // dead object
  RECT r{0, 0, 5, 5};
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
}

TEST_F(Canvas, TextMetricsExtentsAndCalcRect) {
  // Two Arial fonts, 11 and 22 pixels tall, the larger one bold, italic and underlined. Metrics
  // and extents of the same word must grow with the size.
  HFONT small = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HFONT big = CreateFont(-22, 0, 0, 0, FW_BOLD, 1, 1, 0, 0, 0, 0, 0, 0, "Arial");
  TEXTMETRIC a, b;
  SelectObject(dc, ToGdiObj(small));
  ASSERT_TRUE(GetTextMetrics(dc, &a));
  SIZE sa;
  GetTextExtentPoint32(dc, "Textmarker", &sa);
  SelectObject(dc, ToGdiObj(big));
  ASSERT_TRUE(GetTextMetrics(dc, &b));
  SIZE sb;
  GetTextExtentPoint32(dc, "Textmarker", &sb);
  EXPECT_GE(a.tmHeight, 11);
  // Doubling the height is checked loosely, as more than one and a half times, which leaves room
  // for the font's own rounding.
  EXPECT_GT(b.tmHeight, a.tmHeight * 3 / 2);
  EXPECT_GT(sb.cx, sa.cx * 3 / 2);
  EXPECT_EQ(b.tmWeight, FW_BOLD);
  EXPECT_EQ(b.tmItalic, 1);
  // With 3 extra pixels per character, the ten characters of "Textmarker" have at least nine gaps,
  // so the width grows by at least 27.
  SetTextCharacterExtra(dc, 3);
  SIZE spaced;
  GetTextExtentPoint32(dc, "Textmarker", &spaced);
  EXPECT_GE(spaced.cx, sb.cx + 27);
  SetTextCharacterExtra(dc, 0);
  // DT_CALCRECT on an empty rectangle at (10,10) widens it to fit the text without drawing. The
  // width must match the extent, and the return value is the height.
  RECT calc{10, 10, 10, 10};
  int h = DrawText(dc, "Textmarker", &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right - calc.left, sb.cx);
  EXPECT_EQ(h, calc.bottom - calc.top);
  // The stock font is selected first, so neither created font is still selected when it is
  // deleted.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(ToGdiObj(small));
  DeleteObject(ToGdiObj(big));
  // A context that has ended answers failures.
  HDC dead = GetDC(hwnd);
  ReleaseDC(hwnd, dead);
  EXPECT_FALSE(TextOut(dead, 0, 0, "x"));
  EXPECT_EQ(SetTextColor(dead, 0), CLR_INVALID);
  EXPECT_FALSE(GetTextMetrics(dead, &a));
  // A handle that names no window gives no context.
  EXPECT_EQ(GetDC(HandleFromValue<HWND>(0x12345)), nullptr);
}

TEST(Gdi, EraseFillsTheClientAreaWithTheClassBrush) {
  // The class brush paints the client area when the window is painted.
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  WNDCLASS wc;
  wc.lpszClassName = "RedBackground";
  wc.hbrBackground = red;
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "RedBackground", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 10, 10, 50, 40,
                          nullptr, nullptr, nullptr, nullptr);
  host::win::PaintAll();
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 0, 0));
  // The window is 50 by 40 with a one-pixel border, so its client area is 48 by 38. (47,37) is its
  // last pixel and (48,38) lies outside it.
  EXPECT_EQ(GetPixel(dc, 47, 37), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dc, 48, 38), CLR_INVALID);  // outside the client area
  RECT update;
  // Painting left nothing to paint, so there is no update rectangle.
  EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));  // painting validated it
  ReleaseDC(h, dc);
  DestroyWindow(h);
  UnregisterClass("RedBackground", nullptr);
  DeleteObject(ToGdiObj(red));
}

}  // namespace
