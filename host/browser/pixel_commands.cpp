// `expect color "TEXT" #RRGGBB`: the colour a drawn passage shows on the desktop, whatever the
// font: the colour most of the passage's character cells show (a mark's background).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/page_view.h"
#include "host/browser/scripted_session.h"
#include "host/win/window_testing.h"
#include "platform/gdi.h"

namespace host::browser {
namespace {

COLORREF ParseColour(const std::string& text) {
  bool hex = text.size() == 7 && text[0] == '#' &&
             text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!hex) throw ScriptError("expect color needs #RRGGBB");
  unsigned long v = std::strtoul(text.c_str() + 1, nullptr, 16);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string ColourText(COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(GetRValue(c)),
                static_cast<unsigned>(GetGValue(c)), static_cast<unsigned>(GetBValue(c)));
  return buf;
}

// Counts the colours of a band through each character cell of the passage, from the middle of
// one character to the middle of the next on the same line.
std::map<COLORREF, int> PassageColours(PageView& v, std::size_t at, std::size_t length) {
  std::map<COLORREF, int> count;
  constexpr int kHalfBand = 4, kLastHalfWidth = 3;
  for (std::size_t i = at; i < at + length; ++i) {
    POINT here, next;
    if (!v.ScreenPointOf(i, &here)) continue;
    bool sameLine =
        i + 1 < at + length && v.ScreenPointOf(i + 1, &next) && next.y == here.y && next.x > here.x;
    RECT band{sameLine ? here.x : here.x - kLastHalfWidth, here.y - kHalfBand,
              sameLine ? next.x : here.x + kLastHalfWidth, here.y + kHalfBand + 1};
    for (COLORREF c : host::win::DesktopPixels(band))
      if (c != CLR_INVALID) ++count[c];
  }
  return count;
}

}  // namespace

void ExpectColorCommand(ScriptedSession& s, const Arguments& a) {
  const std::string& text = a[2];
  COLORREF want = ParseColour(a[3]);
  TrailingWords w = ReadTrailingWords(a, 4, {});
  WebBrowser* b = s.Target(a, 4);
  std::size_t at = s.FindText(b, text, w.nth);
  PageView* v = s.Current().ViewOf(b);
  if (!v) throw Failure("the text is not shown");
  s.PaintAll();
  std::map<COLORREF, int> colours = PassageColours(*v, at, Utf16(text).size());
  if (colours.empty()) throw Failure("\"" + text + "\" is not on the screen");
  auto most = colours.begin();
  for (auto it = colours.begin(); it != colours.end(); ++it)
    if (it->second > most->second) most = it;
  if (most->first != want)
    throw Failure("\"" + text + "\" shows " + ColourText(most->first) + ", not " + a[3]);
}

}  // namespace host::browser
