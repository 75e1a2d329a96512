// Text output and measurement in a device context's font.
#include "host/win/gdi_objects.h"
#include "platform/text.h"

// glib's TRUE and FALSE macros would shadow the platform's constants.
#include <cairo.h>
#include <pango/pangocairo.h>
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace host::win;

// The lock WithDC passes in is dropped first, so building and drawing the layout run without it
// held.
BOOL TextOutW(HDC hdc, int x, int y, std::u16string_view text) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, text);
    SIZE s = LayoutSize(l.layout);
    int left = x, top = y;
    // Centre is tested as a full match first because its bits include TA_RIGHT's; text 60 wide
    // centred at x 100 starts at 70.
    if ((dc.align & TA_CENTER) == TA_CENTER)
      left = x - s.cx / 2;
    else if (dc.align & TA_RIGHT)
      left = x - s.cx;
    if ((dc.align & TA_BASELINE) == TA_BASELINE)
      top = y - LayoutBaseline(l.layout);
    else if (dc.align & TA_BOTTOM)
      top = y - s.cy;
    DrawLayout(dc, l.layout, left, top);
    return TRUE;
  });
}

BOOL TextOut(HDC hdc, int x, int y, std::string_view text) {
  return TextOutW(hdc, x, y, AnsiToWide(text));
}

// Without DT_NOPREFIX an ampersand is dropped and the next character kept as it is, so "&&" shows
// one '&' and "&File" shows "File"; a trailing '&' stays.
int DrawTextW(HDC hdc, std::u16string_view text, RECT* rect, UINT format) {
  if (!rect) return 0;
  std::u16string shown;
  if (format & DT_NOPREFIX) {
    shown = text;
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'&' && i + 1 < text.size()) ++i;
      shown += text[i];
    }
  }
  // Single-line text turns CR and LF into spaces; other text drops CR, so CR LF breaks the line
  // once.
  if (format & DT_SINGLELINE)
    std::replace_if(
        shown.begin(), shown.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  else
    std::erase(shown, u'\r');
  return WithDC(hdc, 0, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, shown);
    // Wrapping needs a positive width, so a zero or negative rectangle width becomes one pixel,
    // given to Pango in its own units.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      pango_layout_set_width(l.layout, std::max<LONG>(1, rect->right - rect->left) * PANGO_SCALE);
      pango_layout_set_wrap(l.layout, PANGO_WRAP_WORD);
    }
    pango_layout_set_alignment(l.layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                         : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
    SIZE s = LayoutSize(l.layout);
    // DT_CALCRECT only measures: the rectangle is resized to the text from its top-left corner and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
      rect->right = rect->left + s.cx;
      rect->bottom = rect->top + s.cy;
      return static_cast<int>(s.cy);
    }
    int x = rect->left, y = rect->top;
    if (format & DT_CENTER)
      x = rect->left + (rect->right - rect->left - s.cx) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - s.cx;
    // Vertical placement applies only to single-line text, e.g. text 14 high in a 20-high
    // rectangle with DT_VCENTER starts 3 pixels down; other text starts at the top.
    if (format & DT_SINGLELINE) {
      if (format & DT_VCENTER)
        y = rect->top + (rect->bottom - rect->top - s.cy) / 2;
      else if (format & DT_BOTTOM)
        y = rect->bottom - s.cy;
    }
    // Wrapped text is aligned inside the layout's width already, so its origin stays at the left
    // edge.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) x = rect->left;
    // The clip is saved and restored around the drawing so it doesn't stay on the DC after this
    // call.
    cairo_save(dc.cr);
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(dc.cr, rect->left, rect->top, rect->right - rect->left,
                      rect->bottom - rect->top);
      cairo_clip(dc.cr);
    }
    DrawLayout(dc, l.layout, x, y);
    cairo_restore(dc.cr);
    return static_cast<int>(s.cy);
  });
}

int DrawText(HDC hdc, std::string_view text, RECT* rect, UINT format) {
  return DrawTextW(hdc, AnsiToWide(text), rect, format);
}

// Metrics come from a layout of a single "x" in the DC's font; ascent and descent round up from
// Pango units to whole pixels.
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!tm) return FALSE;
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, u"x");
    PangoContext* ctx = pango_layout_get_context(l.layout);
    const PangoFontDescription* desc = pango_layout_get_font_description(l.layout);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
    // Weight and style flags come from the selected font object's LOGFONT, or the default font
    // when none is found; the object table is read under G().mutex.
    LOGFONT lf = DefaultFont();
    {
      std::lock_guard g(G().mutex);
      if (Font* f = FindObject<Font>(dc.font)) lf = f->lf;
    }
    tm->tmAscent = (pango_font_metrics_get_ascent(m) + PANGO_SCALE - 1) / PANGO_SCALE;
    tm->tmDescent = (pango_font_metrics_get_descent(m) + PANGO_SCALE - 1) / PANGO_SCALE;
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    double em = pango_font_description_get_size(desc) / double(PANGO_SCALE);
    // Internal leading is the height beyond the font's nominal size, never below 0: height 16 with
    // size 13 gives 3.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(em)));
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth =
        (pango_font_metrics_get_approximate_char_width(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    // The maximum width is an estimate of twice the average.
    tm->tmMaxCharWidth = tm->tmAveCharWidth * 2;
    tm->tmWeight = lf.lfWeight;
    tm->tmItalic = lf.lfItalic, tm->tmUnderlined = lf.lfUnderline, tm->tmStruckOut = lf.lfStrikeOut;
    pango_font_metrics_unref(m);
    return TRUE;
  });
}

BOOL GetTextExtentPoint32W(HDC hdc, std::u16string_view text, SIZE* size) {
  if (!size) return FALSE;
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, text);
    *size = LayoutSize(l.layout);
    // An empty string measures zero wide but keeps the line height the layout reports.
    if (text.empty()) size->cx = 0;
    return TRUE;
  });
}

BOOL GetTextExtentPoint32(HDC hdc, std::string_view text, SIZE* size) {
  return GetTextExtentPoint32W(hdc, AnsiToWide(text), size);
}

// The product is taken in 64 bits so it can't overflow; a zero denominator or a quotient outside
// 32 bits gives -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long p = static_cast<long long>(number) * numerator;
  // Rounds half away from zero, as the platform does.
  long long q = (std::llabs(p) + std::llabs(static_cast<long long>(denominator)) / 2) /
                std::llabs(static_cast<long long>(denominator));
  // The sign is applied after the magnitudes are rounded, so -7 * 1 / 2 rounds to 4 and becomes
  // -4.
  if ((p < 0) != (denominator < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
