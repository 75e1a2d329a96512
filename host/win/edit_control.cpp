// The EDIT control, single and multi-line.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/controls.h"
#include "platform/text.h"

namespace host::win {

namespace {

struct Line {
  std::size_t start = 0, length = 0;
};

struct Edit {
  std::u16string text;
  std::size_t anchor = 0, caret = 0;  // the selection runs between them
  std::size_t limit = 30000;
  RECT format;
  bool formatSet = false;
  HFONT font = nullptr;
  std::size_t firstLine = 0;
  bool modified = false;
  std::vector<Line> lines;
  int lineHeight = 13;
};

ControlTable<Edit>& Edits() {
  static auto* t = new ControlTable<Edit>;
  return *t;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return StyleOf(h) & ES_MULTILINE; }

void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                reinterpret_cast<LPARAM>(h));
}

RECT DefaultFormat(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  rc.left += 1, rc.right -= 1;
  return rc;
}

// Breaks the text into lines: at line ends, and (multi-line without
// horizontal scrolling) at word boundaries that fit the formatting width.
void Layout(HWND h, Edit& e) {
  HDC dc = GetDC(h);
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  e.lineHeight = std::max<LONG>(1, tm.tmHeight);
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  LONG width = std::max<LONG>(1, f.right - f.left);
  bool wrap = Multi(h) && !(StyleOf(h) & ES_AUTOHSCROLL);
  e.lines.clear();
  std::size_t pos = 0;
  const std::u16string& t = e.text;
  auto widthOf = [&](std::size_t a, std::size_t n) {
    SIZE s;
    GetTextExtentPoint32W(dc, std::u16string_view(t).substr(a, n), &s);
    return s.cx;
  };
  while (true) {
    std::size_t end = Multi(h) ? t.find(u'\n', pos) : std::u16string::npos;
    std::size_t paraEnd = end == std::u16string::npos ? t.size() : end;
    std::size_t textEnd = paraEnd > pos && t[paraEnd - 1] == u'\r' ? paraEnd - 1 : paraEnd;
    std::size_t start = pos;
    while (wrap && start < textEnd && widthOf(start, textEnd - start) > width) {
      // The longest run of whole words that fits; a single long word is cut.
      std::size_t fit = start + 1;
      while (fit < textEnd && widthOf(start, fit + 1 - start) <= width) ++fit;
      std::size_t brk = fit;
      while (brk > start && t[brk] != u' ') --brk;
      if (brk == start)
        brk = fit;
      else
        ++brk;
      e.lines.push_back({start, brk - start});
      start = brk;
    }
    e.lines.push_back({start, textEnd - start});
    if (end == std::u16string::npos) break;
    pos = end + 1;
  }
  ReleaseDC(h, dc);
}

std::size_t LineOf(const Edit& e, std::size_t pos) {
  for (std::size_t i = e.lines.size(); i-- > 0;)
    if (e.lines[i].start <= pos) return i;
  return 0;
}

std::size_t VisibleLines(HWND h, const Edit& e) {
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  return std::max<std::size_t>(
      1, static_cast<std::size_t>(std::max<LONG>(0, f.bottom - f.top)) / e.lineHeight);
}

void ScrollTo(HWND h, Edit& e, std::size_t first, bool notify) {
  first = std::min(first, e.lines.empty() ? 0 : e.lines.size() - 1);
  if (first == e.firstLine) return;
  e.firstLine = first;
  InvalidateRect(h, nullptr, TRUE);
  if (notify) Notify(h, EN_VSCROLL);
}

void ScrollCaretIntoView(HWND h, Edit& e) {
  std::size_t line = LineOf(e, e.caret), visible = VisibleLines(h, e);
  if (line < e.firstLine)
    ScrollTo(h, e, line, true);
  else if (line >= e.firstLine + visible && (StyleOf(h) & ES_AUTOVSCROLL || !Multi(h)))
    ScrollTo(h, e, line + 1 - visible, true);
}

// Replaces the selection with `text` within the limit; false when nothing fitted.
bool ReplaceSelection(HWND h, Edit& e, std::u16string text, bool user) {
  if (!Multi(h)) std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  std::size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
  bool cut = text.size() > room;
  if (cut) {
    text.resize(room);
    if (!text.empty() && text.back() == u'\r') text.pop_back();  // never half a line end
  }
  if (text.empty() && a == b) {
    if (cut) Notify(h, EN_MAXTEXT);
    return false;
  }
  e.text.replace(a, b - a, text);
  e.anchor = e.caret = a + text.size();
  e.modified = true;
  Layout(h, e);
  if (user) Notify(h, EN_UPDATE);
  ScrollCaretIntoView(h, e);
  InvalidateRect(h, nullptr, TRUE);
  if (user) Notify(h, EN_CHANGE);
  if (cut) Notify(h, EN_MAXTEXT);
  return true;
}

std::size_t PositionFromPoint(HWND h, Edit& e, POINT p) {
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  long row = (p.y - f.top) / e.lineHeight;
  std::size_t line =
      std::min(e.lines.size() - 1, e.firstLine + static_cast<std::size_t>(std::max(0L, row)));
  const Line& l = e.lines[line];
  HDC dc = GetDC(h);
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  std::size_t best = l.start;
  for (std::size_t i = 0; i <= l.length; ++i) {
    SIZE s;
    GetTextExtentPoint32W(dc, std::u16string_view(e.text).substr(l.start, i), &s);
    if (f.left + s.cx <= p.x) best = l.start + i;
  }
  ReleaseDC(h, dc);
  return best;
}

void Paint(HWND h, Edit& e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HWND parent = GetParent(h);
  LRESULT brush =
      parent ? SendMessage(parent, WM_CTLCOLOREDIT, HandleValue(dc), reinterpret_cast<LPARAM>(h))
             : 0;
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc,
           brush ? HandleFromValue<HBRUSH>(static_cast<std::uintptr_t>(brush))
                 : GetSysColorBrush(COLOR_WINDOW));
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  bool focused = GetFocus() == h;
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  std::size_t visible = VisibleLines(h, e) + 1;
  for (std::size_t i = e.firstLine; i < e.lines.size() && i < e.firstLine + visible; ++i) {
    const Line& l = e.lines[i];
    int y = f.top + static_cast<int>(i - e.firstLine) * e.lineHeight;
    if (y >= f.bottom) break;
    std::u16string_view line = std::u16string_view(e.text).substr(l.start, l.length);
    std::size_t s0 = std::clamp(a, l.start, l.start + l.length),
                s1 = std::clamp(b, l.start, l.start + l.length);
    if (focused && s1 > s0) {
      SIZE left, mid;
      GetTextExtentPoint32W(dc, line.substr(0, s0 - l.start), &left);
      GetTextExtentPoint32W(dc, line.substr(s0 - l.start, s1 - s0), &mid);
      RECT sel{f.left + left.cx, y, f.left + left.cx + mid.cx, y + e.lineHeight};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    RECT lr{f.left, y, f.right, std::min<LONG>(f.bottom, y + e.lineHeight)};
    DrawTextW(dc, line, &lr, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    if (focused && e.caret >= l.start && e.caret <= l.start + l.length && LineOf(e, e.caret) == i) {
      SIZE c;
      GetTextExtentPoint32W(dc, line.substr(0, e.caret - l.start), &c);
      RECT caret{f.left + c.cx, y, f.left + c.cx + 1, y + e.lineHeight};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  EndPaint(h, &ps);
}

void MoveCaret(HWND h, Edit& e, std::size_t to, bool extend) {
  e.caret = std::min(to, e.text.size());
  if (!extend) e.anchor = e.caret;
  ScrollCaretIntoView(h, e);
  InvalidateRect(h, nullptr, FALSE);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Edits();
  if (msg == WM_NCCREATE) {
    table.Create(h);
    return DefWindowProc(h, msg, w, l);
  }
  auto ep = table.Find(h);
  if (!ep) return DefWindowProc(h, msg, w, l);
  Edit& e = *ep;
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
      if (cs && cs->lpszName) e.text = AnsiToWide(cs->lpszName);
      Layout(h, e);
      return 0;
    }
    case WM_NCDESTROY:
      table.Remove(h);
      return 0;
    case WM_SIZE:
      Layout(h, e);
      return 0;
    case WM_SETTEXT:
      e.text = l ? AnsiToWide(reinterpret_cast<const char*>(l)) : std::u16string();
      if (!Multi(h)) std::erase_if(e.text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
      e.anchor = e.caret = 0;
      e.firstLine = 0;
      e.modified = false;
      Layout(h, e);
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, EN_UPDATE);
      Notify(h, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT: {
      if (!l || w == 0) return 0;
      std::string t = WideToAnsi(e.text);
      std::size_t n = std::min<std::size_t>(t.size(), w - 1);
      std::memcpy(reinterpret_cast<char*>(l), t.data(), n);
      reinterpret_cast<char*>(l)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(WideToAnsi(e.text).size());
    case WM_SETFONT:
      e.font = HandleFromValue<HFONT>(w);
      Layout(h, e);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(HandleValue(e.font));
    case WM_PAINT:
      Paint(h, e);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      MoveCaret(h, e, PositionFromPoint(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}),
                (w & MK_SHIFT) != 0);
      return 0;
    case WM_CHAR: {
      if (StyleOf(h) & ES_READONLY) return 0;
      char16_t c = static_cast<char16_t>(w);
      if (c == 8) {
        if (e.anchor == e.caret && e.caret > 0) {
          e.anchor =
              e.caret -
              ((e.caret >= 2 && e.text[e.caret - 1] == u'\n' && e.text[e.caret - 2] == u'\r') ? 2
                                                                                              : 1);
        }
        ReplaceSelection(h, e, u"", true);
      } else if (c == u'\r') {
        if (Multi(h)) ReplaceSelection(h, e, u"\r\n", true);
      } else if (c >= 32 || c == u'\t') {
        ReplaceSelection(h, e, std::u16string(1, c), true);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      std::size_t line = LineOf(e, e.caret);
      switch (w) {
        case VK_LEFT:
          MoveCaret(h, e,
                    e.caret - (e.caret > 0 ? ((e.caret >= 2 && e.text[e.caret - 1] == u'\n' &&
                                               e.text[e.caret - 2] == u'\r')
                                                  ? 2
                                                  : 1)
                                           : 0),
                    shift);
          break;
        case VK_RIGHT:
          MoveCaret(h, e,
                    e.caret + (e.caret + 1 < e.text.size() && e.text[e.caret] == u'\r' &&
                                       e.text[e.caret + 1] == u'\n'
                                   ? 2
                                   : 1),
                    shift);
          break;
        case VK_HOME:
          MoveCaret(h, e, e.lines[line].start, shift);
          break;
        case VK_END:
          MoveCaret(h, e, e.lines[line].start + e.lines[line].length, shift);
          break;
        case VK_UP:
        case VK_DOWN: {
          if (w == VK_UP ? line == 0 : line + 1 >= e.lines.size()) break;
          std::size_t col = e.caret - e.lines[line].start;
          const Line& to = e.lines[w == VK_UP ? line - 1 : line + 1];
          MoveCaret(h, e, to.start + std::min(col, to.length), shift);
          break;
        }
        case VK_DELETE:
          if (StyleOf(h) & ES_READONLY) break;
          if (e.anchor == e.caret && e.caret < e.text.size())
            e.anchor = e.caret + (e.caret + 1 < e.text.size() && e.text[e.caret] == u'\r' &&
                                          e.text[e.caret + 1] == u'\n'
                                      ? 2
                                      : 1);
          ReplaceSelection(h, e, u"", true);
          break;
      }
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(e.anchor, e.caret)),
            b = static_cast<DWORD>(std::max(e.anchor, e.caret));
      if (w) *reinterpret_cast<DWORD*>(w) = a;
      if (l) *reinterpret_cast<DWORD*>(l) = b;
      return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b)));
    }
    case EM_SETSEL: {
      auto start = static_cast<std::intptr_t>(static_cast<int>(w)),
           end = static_cast<std::intptr_t>(static_cast<int>(l));
      if (start < 0) {
        e.anchor = e.caret;
      } else {
        std::size_t n = e.text.size();
        e.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        e.caret = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(h, e, l ? AnsiToWide(reinterpret_cast<const char*>(l)) : std::u16string(),
                       true);
      return 0;
    case EM_GETRECT:
      if (l) *reinterpret_cast<RECT*>(l) = e.formatSet ? e.format : DefaultFormat(h);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      e.formatSet = l != 0;
      if (l) e.format = *reinterpret_cast<const RECT*>(l);
      Layout(h, e);
      if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_LIMITTEXT:
      e.limit = w ? static_cast<std::size_t>(w) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e.limit);
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(e.lines.size());
    case EM_LINEINDEX: {
      std::size_t line = static_cast<int>(w) < 0 ? LineOf(e, e.caret) : static_cast<std::size_t>(w);
      return line < e.lines.size() ? static_cast<LRESULT>(e.lines[line].start) : -1;
    }
    case EM_LINEFROMCHAR:
      return static_cast<LRESULT>(
          LineOf(e, static_cast<int>(w) < 0 ? e.caret : static_cast<std::size_t>(w)));
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(e.firstLine);
    case EM_LINESCROLL: {
      long target = static_cast<long>(e.firstLine) + static_cast<long>(l);
      ScrollTo(h, e, static_cast<std::size_t>(std::max(0L, target)), false);
      return Multi(h);
    }
    case EM_SCROLL: {
      long step = static_cast<long>(VisibleLines(h, e));
      long delta = w == SB_LINEUP     ? -1
                   : w == SB_LINEDOWN ? 1
                   : w == SB_PAGEUP   ? -step
                   : w == SB_PAGEDOWN ? step
                                      : 0;
      long target = std::max(0L, static_cast<long>(e.firstLine) + delta);
      std::size_t before = e.firstLine;
      ScrollTo(h, e, static_cast<std::size_t>(target), true);
      return MAKELPARAM(
          static_cast<WORD>(static_cast<long>(e.firstLine) - static_cast<long>(before)), 1);
    }
    case EM_SCROLLCARET:
      ScrollCaretIntoView(h, e);
      return TRUE;
    case EM_GETMODIFY:
      return e.modified;
    case EM_SETMODIFY:
      e.modified = w != 0;
      return 0;
    case EM_SETREADONLY: {
      DWORD s = StyleOf(h);
      SetWindowLong(h, GWL_STYLE,
                    static_cast<LONG_PTR>(w ? (s | ES_READONLY) : (s & ~ES_READONLY)));
      return TRUE;
    }
    case WM_GETDLGCODE:
      return 0x81;  // wants characters and arrows
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterEditClass() {
  RegisterSystemClass(WC_EDIT, CS_DBLCLKS | CS_PARENTDC, &EditProc, nullptr,
                      LoadCursor(nullptr, IDC_IBEAM));
}

}  // namespace host::win
