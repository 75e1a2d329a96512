// The EDIT control, single and multi-line.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/desktop_clipboard.h"
#include "host/win/window_system.h"
#include "platform/controls.h"
#include "platform/text.h"

namespace host::win {

namespace {

// One display line: its start index into the text and its length in UTF-16 units. A line end and
// the CR before it are never inside a line.
struct Line {
  std::size_t start = 0, length = 0;
};

struct Edit {
  // UTF-16 text; every position in Edit is an index into it, and Enter stores CR LF.
  std::u16string text;
  std::size_t anchor = 0, caret = 0;  // the selection runs between them
  // Upper bound in UTF-16 units that ReplaceSelection enforces. SetText and creation text bypass
  // it.
  std::size_t limit = 30000;
  // Read only while formatSet is true; otherwise DefaultFormat is recomputed from the client area
  // each time, so it follows resizing.
  RECT format;
  bool formatSet = false;
  HFONT font = nullptr;
  // Index into lines of the top visible line.
  std::size_t firstLine = 0;
  // Set by every change through ReplaceSelection; cleared by SetText and EM_SETMODIFY.
  bool modified = false;
  // Rebuilt by Layout after each change of text, font, size or format rectangle. From WM_CREATE on
  // it holds at least one line.
  std::vector<Line> lines;
  int lineHeight = 13;
};

// What the edit controls of this process cut and copy; the host's stand-in
// for the desktop's clipboard, which only its own controls read.
struct Clipboard {
  std::mutex mutex;
  std::u16string text;
};

Clipboard& TheClipboard() {
  static auto* c = new Clipboard;
  return *c;
}

// Null while no desktop clipboard is set. It is atomic so it can be swapped while other threads
// copy and paste.
std::atomic<DesktopClipboard*> gDesktopClipboard{nullptr};

ControlTable<Edit>& Edits() {
  static auto* t = new ControlTable<Edit>;
  return *t;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return StyleOf(h) & ES_MULTILINE; }

// Sent synchronously as WM_COMMAND with the control id in the low word and the code in the high
// word. A control without a parent notifies nobody.
void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                reinterpret_cast<LPARAM>(h));
}

RECT DefaultFormat(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  // The default format rectangle is the client area less one pixel at each side.
  rc.left += 1, rc.right -= 1;
  return rc;
}

// Breaks the text into lines: at line ends, and (multi-line without
// horizontal scrolling) at word boundaries that fit the formatting width.
void Layout(HWND h, Edit& e) {
  // Text is measured in the control's font, and the line height is that font's height, at least 1.
  HDC dc = GetDC(h);
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  e.lineHeight = std::max<LONG>(1, tm.tmHeight);
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  LONG width = std::max<LONG>(1, f.right - f.left);
  // Only multi-line controls without ES_AUTOHSCROLL wrap. Single-line text is one paragraph, since
  // no line ends are searched for.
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
    // A CR before the LF is left out of the line, so a CR LF pair never shows as a character.
    std::size_t textEnd = paraEnd > pos && t[paraEnd - 1] == u'\r' ? paraEnd - 1 : paraEnd;
    std::size_t start = pos;
    // Wrapping continues only while the rest of the paragraph is still too wide.
    while (wrap && start < textEnd && widthOf(start, textEnd - start) > width) {
      // The longest run of whole words that fits; a single long word is cut.
      std::size_t fit = start + 1;
      while (fit < textEnd && widthOf(start, fit + 1 - start) <= width) ++fit;
      // The break goes after the last space at or before fit, keeping that space on the line; with
      // no space after start, the word is cut at fit. Example, three characters fitting: "ab cd"
      // gives fit 3 and a space at 2, so the break is 3 and the lines are "ab " and "cd".
      std::size_t brk = fit;
      while (brk > start && t[brk] != u' ') --brk;
      if (brk == start)
        brk = fit;
      else
        ++brk;
      e.lines.push_back({start, brk - start});
      start = brk;
    }
    // The paragraph's remainder is always pushed, even when empty, so empty text has one line and
    // a trailing line end adds an empty last line.
    e.lines.push_back({start, textEnd - start});
    if (end == std::u16string::npos) break;
    pos = end + 1;
  }
  ReleaseDC(h, dc);
}

// Searches from the end for the last line starting at or before pos, so a position where a wrapped
// line ends belongs to the next line.
std::size_t LineOf(const Edit& e, std::size_t pos) {
  for (std::size_t i = e.lines.size(); i-- > 0;)
    if (e.lines[i].start <= pos) return i;
  return 0;
}

std::size_t VisibleLines(HWND h, const Edit& e) {
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  // Whole lines that fit the format height, at least one: 100 pixels with 13-pixel lines gives 7.
  return std::max<std::size_t>(
      1, static_cast<std::size_t>(std::max<LONG>(0, f.bottom - f.top)) / e.lineHeight);
}

void ScrollTo(HWND h, Edit& e, std::size_t first, bool notify) {
  // Clamped to the last line. An unchanged first line skips the repaint and the notification.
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
  // Single-line controls drop line ends before the limit is applied.
  if (!Multi(h)) std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  // room is what the limit allows once the selection is gone. Example: limit 10, text 8, selection
  // 2 leaves 6, so 4 fit; "abcdef" becomes "abcd" and EN_MAXTEXT follows.
  std::size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
  bool cut = text.size() > room;
  if (cut) {
    text.resize(room);
    if (!text.empty() && text.back() == u'\r') text.pop_back();  // never half a line end
  }
  // Nothing to insert and nothing selected changes nothing, not even the modified flag. Only
  // EN_MAXTEXT is sent, and only when text was refused.
  if (text.empty() && a == b) {
    if (cut) Notify(h, EN_MAXTEXT);
    return false;
  }
  e.text.replace(a, b - a, text);
  // The caret lands after the inserted text, and the selection collapses there.
  e.anchor = e.caret = a + text.size();
  e.modified = true;
  Layout(h, e);
  // EN_UPDATE follows the new layout but precedes the repaint request. EN_CHANGE comes after it
  // and EN_MAXTEXT last, and only user edits send the first two.
  if (user) Notify(h, EN_UPDATE);
  ScrollCaretIntoView(h, e);
  InvalidateRect(h, nullptr, TRUE);
  if (user) Notify(h, EN_CHANGE);
  if (cut) Notify(h, EN_MAXTEXT);
  return true;
}

std::size_t PositionFromPoint(HWND h, Edit& e, POINT p) {
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  // The row under the point counts from the first visible line. Points above the text count as
  // that line, and points below the last line as the last line.
  long row = (p.y - f.top) / e.lineHeight;
  std::size_t line =
      std::min(e.lines.size() - 1, e.firstLine + static_cast<std::size_t>(std::max(0L, row)));
  const Line& l = e.lines[line];
  HDC dc = GetDC(h);
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  std::size_t best = l.start;
  // Takes the longest prefix whose width ends at or left of x, so a click on a character's right
  // half still lands before it. Example: 7-pixel characters from f.left 1 and x 12 give index 1,
  // because 8 fits and 15 does not.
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
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, ParentBrush(h, WM_CTLCOLOREDIT, dc, GetSysColorBrush(COLOR_WINDOW)));
  if (e.font) SelectObject(dc, ToGdiObj(e.font));
  RECT f = e.formatSet ? e.format : DefaultFormat(h);
  bool focused = GetFocus() == h;
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  // One more than the whole lines that fit, so a partly visible bottom line is drawn, cut at
  // f.bottom.
  std::size_t visible = VisibleLines(h, e) + 1;
  for (std::size_t i = e.firstLine; i < e.lines.size() && i < e.firstLine + visible; ++i) {
    const Line& l = e.lines[i];
    int y = f.top + static_cast<int>(i - e.firstLine) * e.lineHeight;
    if (y >= f.bottom) break;
    std::u16string_view line = std::u16string_view(e.text).substr(l.start, l.length);
    // The selection clamped to this line; when both ends clamp to the same place, the line has no
    // highlight. Selection is painted only while focused.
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
    // A caret at a wrap boundary lies within two lines. The LineOf test picks the later line, so
    // the caret is drawn once.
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
  // Clamped to the text length, so a step past the end stops there. Without extend the selection
  // collapses onto the caret.
  e.caret = std::min(to, e.text.size());
  if (!extend) e.anchor = e.caret;
  ScrollCaretIntoView(h, e);
  InvalidateRect(h, nullptr, FALSE);
}

// The length of the character before a position (StepBack) or at it (StepForward); a CR LF
// pair is one character to the caret.
std::size_t StepBack(const std::u16string& t, std::size_t pos) {
  if (pos == 0) return 0;
  return pos >= 2 && t[pos - 1] == u'\n' && t[pos - 2] == u'\r' ? 2 : 1;
}
std::size_t StepForward(const std::u16string& t, std::size_t pos) {
  // At the end of the text this still answers 1, which MoveCaret clamps away.
  return pos + 1 < t.size() && t[pos] == u'\r' && t[pos + 1] == u'\n' ? 2 : 1;
}

// One message to one edit window: a method for each message the control answers.
class EditWindow {
 public:
  EditWindow(HWND h, Edit& e) : h_(h), e_(e) {}

  // Answers false for a message the default procedure handles.
  bool Handle(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    using Step = LRESULT (EditWindow::*)(WPARAM, LPARAM);
    // Built once on first use, mapping each answered message to the member function that takes its
    // w and l.
    static const std::map<UINT, Step> kSteps = {
        {WM_CREATE, &EditWindow::Create},
        {WM_SIZE, &EditWindow::Relayout},
        {WM_SETTEXT, &EditWindow::SetText},
        {WM_GETTEXT, &EditWindow::GetText},
        {WM_GETTEXTLENGTH, &EditWindow::GetTextLength},
        {WM_SETFONT, &EditWindow::SetFont},
        {WM_GETFONT, &EditWindow::GetFont},
        {WM_PAINT, &EditWindow::PaintStep},
        {WM_SETFOCUS, &EditWindow::SetFocusStep},
        {WM_KILLFOCUS, &EditWindow::KillFocus},
        {WM_LBUTTONDOWN, &EditWindow::LButtonDown},
        {WM_CHAR, &EditWindow::Char},
        {WM_KEYDOWN, &EditWindow::KeyDown},
        {EM_GETSEL, &EditWindow::GetSel},
        {EM_SETSEL, &EditWindow::SetSel},
        {EM_REPLACESEL, &EditWindow::ReplaceSel},
        {EM_GETRECT, &EditWindow::GetRect},
        {EM_SETRECT, &EditWindow::SetRectAndRedraw},
        {EM_SETRECTNP, &EditWindow::SetRect},
        {EM_LIMITTEXT, &EditWindow::LimitText},
        {EM_GETLIMITTEXT, &EditWindow::GetLimitText},
        {EM_GETLINECOUNT, &EditWindow::GetLineCount},
        {EM_LINEINDEX, &EditWindow::LineIndex},
        {EM_LINEFROMCHAR, &EditWindow::LineFromChar},
        {EM_GETFIRSTVISIBLELINE, &EditWindow::GetFirstVisibleLine},
        {EM_LINESCROLL, &EditWindow::LineScroll},
        {EM_SCROLL, &EditWindow::Scroll},
        {EM_SCROLLCARET, &EditWindow::ScrollCaret},
        {EM_GETMODIFY, &EditWindow::GetModify},
        {EM_SETMODIFY, &EditWindow::SetModify},
        {EM_SETREADONLY, &EditWindow::SetReadOnly},
        {WM_GETDLGCODE, &EditWindow::GetDlgCode},
        {WM_CUT, &EditWindow::Cut},
        {WM_COPY, &EditWindow::Copy},
        {WM_PASTE, &EditWindow::Paste},
        {WM_CLEAR, &EditWindow::Clear},
    };
    auto it = kSteps.find(msg);
    if (it == kSteps.end()) return false;
    result = (this->*it->second)(w, l);
    return true;
  }

 private:
  bool ReadOnly() const { return StyleOf(h_) & ES_READONLY; }

  LRESULT Create(WPARAM, LPARAM l) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    // The creation text becomes the initial text as given, without line-end filtering or the
    // limit.
    if (cs && cs->lpszName) e_.text = AnsiToWide(cs->lpszName);
    Layout(h_, e_);
    return 0;
  }
  LRESULT Relayout(WPARAM, LPARAM) {
    Layout(h_, e_);
    return 0;
  }

  // ---- Text
  LRESULT SetText(WPARAM, LPARAM l) {
    // A null pointer empties the text.
    e_.text = l ? AnsiToWide(reinterpret_cast<const char*>(l)) : std::u16string();
    if (!Multi(h_)) std::erase_if(e_.text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    // New text resets the selection, the scroll position and the modified flag, and notifies as a
    // user edit does.
    e_.anchor = e_.caret = 0;
    e_.firstLine = 0;
    e_.modified = false;
    Layout(h_, e_);
    InvalidateRect(h_, nullptr, TRUE);
    Notify(h_, EN_UPDATE);
    Notify(h_, EN_CHANGE);
    return TRUE;
  }
  LRESULT GetText(WPARAM w, LPARAM l) {
    // A zero-size or null buffer gets nothing, not even a terminator.
    if (!l || w == 0) return 0;
    std::string t = WideToAnsi(e_.text);
    // At most w - 1 bytes are copied, then terminated, and the count without the terminator is
    // returned: w 4 and "hello" give "hel" and 3.
    std::size_t n = std::min<std::size_t>(t.size(), w - 1);
    std::memcpy(reinterpret_cast<char*>(l), t.data(), n);
    reinterpret_cast<char*>(l)[n] = '\0';
    return static_cast<LRESULT>(n);
  }
  // Counts bytes of the converted text, matching what GetText copies, not UTF-16 units.
  LRESULT GetTextLength(WPARAM, LPARAM) { return static_cast<LRESULT>(WideToAnsi(e_.text).size()); }
  LRESULT SetFont(WPARAM w, LPARAM l) {
    // l is the redraw flag. The layout is rebuilt either way, since widths depend on the font.
    e_.font = HandleFromValue<HFONT>(w);
    Layout(h_, e_);
    if (l) InvalidateRect(h_, nullptr, TRUE);
    return 0;
  }
  LRESULT GetFont(WPARAM, LPARAM) { return static_cast<LRESULT>(HandleValue(e_.font)); }
  LRESULT PaintStep(WPARAM, LPARAM) {
    Paint(h_, e_);
    return 0;
  }

  // ---- Focus, mouse and keys
  LRESULT SetFocusStep(WPARAM, LPARAM) {
    // Repaints because the caret and selection are painted only while focused.
    InvalidateRect(h_, nullptr, FALSE);
    Notify(h_, EN_SETFOCUS);
    return 0;
  }
  LRESULT KillFocus(WPARAM, LPARAM) {
    InvalidateRect(h_, nullptr, FALSE);
    Notify(h_, EN_KILLFOCUS);
    return 0;
  }
  LRESULT LButtonDown(WPARAM w, LPARAM l) {
    SetFocus(h_);
    // With shift held, the anchor stays and the selection extends to the clicked position.
    MoveCaret(h_, e_, PositionFromPoint(h_, e_, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}),
              (w & MK_SHIFT) != 0);
    return 0;
  }
  LRESULT Char(WPARAM w, LPARAM) {
    char16_t c = static_cast<char16_t>(w);
    // Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A arrive as control characters.
    if (c == 3) return Copy(0, 0);
    if (c == 0x18) return Cut(0, 0);
    if (c == 0x16) return Paste(0, 0);
    if (c == 1) return SetSel(0, static_cast<LPARAM>(-1));
    // Read-only controls still copy and select all, but take no edits.
    if (ReadOnly()) return 0;
    if (c == 8) {
      // With no selection, backspace first selects the character before the caret (CR LF as one),
      // then deletes it. At position 0 the step is 0 and nothing changes.
      if (e_.anchor == e_.caret) e_.anchor = e_.caret - StepBack(e_.text, e_.caret);
      ReplaceSelection(h_, e_, u"", true);
    } else if (c == u'\r') {
      // Enter inserts CR LF in multi-line controls and is dropped in single-line ones.
      if (Multi(h_)) ReplaceSelection(h_, e_, u"\r\n", true);
    } else if (c >= 32 || c == u'\t') {
      ReplaceSelection(h_, e_, std::u16string(1, c), true);
    }
    return 0;
  }
  LRESULT KeyDown(WPARAM w, LPARAM) {
    // GetKeyState is negative while the key is down.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // Taken before the caret moves. End goes to start plus length, which for a wrapped line is the
    // next line's start.
    const Line& line = e_.lines[LineOf(e_, e_.caret)];
    switch (w) {
      case VK_LEFT:
        MoveCaret(h_, e_, e_.caret - StepBack(e_.text, e_.caret), shift);
        break;
      case VK_RIGHT:
        MoveCaret(h_, e_, e_.caret + StepForward(e_.text, e_.caret), shift);
        break;
      case VK_HOME:
        MoveCaret(h_, e_, line.start, shift);
        break;
      case VK_END:
        MoveCaret(h_, e_, line.start + line.length, shift);
        break;
      case VK_UP:
      case VK_DOWN:
        CaretUpOrDown(w == VK_UP, shift);
        break;
      case VK_DELETE:
        DeleteForward();
        break;
    }
    return 0;
  }
  // Keeps the column, as far as the next line is long.
  void CaretUpOrDown(bool up, bool shift) {
    std::size_t line = LineOf(e_, e_.caret);
    // There is no line above the first or below the last, so the caret stays.
    if (up ? line == 0 : line + 1 >= e_.lines.size()) return;
    std::size_t col = e_.caret - e_.lines[line].start;
    const Line& to = e_.lines[up ? line - 1 : line + 1];
    MoveCaret(h_, e_, to.start + std::min(col, to.length), shift);
  }
  void DeleteForward() {
    if (ReadOnly()) return;
    // With no selection, the character at the caret (CR LF as one) is selected for deletion; at
    // the end of the text nothing is.
    if (e_.anchor == e_.caret && e_.caret < e_.text.size())
      e_.anchor = e_.caret + StepForward(e_.text, e_.caret);
    ReplaceSelection(h_, e_, u"", true);
  }

  // ---- Clipboard
  std::u16string Selected() const {
    std::size_t a = std::min(e_.anchor, e_.caret), b = std::max(e_.anchor, e_.caret);
    return e_.text.substr(a, b - a);
  }
  LRESULT Copy(WPARAM, LPARAM) {
    // An empty selection copies nothing and leaves both clipboards as they were.
    if (e_.anchor == e_.caret) return 0;
    std::u16string text = Selected();
    // The desktop clipboard, when set, gets the text too; the internal copy is always updated.
    if (DesktopClipboard* desktop = gDesktopClipboard.load()) desktop->Own(text);
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    c.text = std::move(text);
    return 0;
  }
  LRESULT Cut(WPARAM w, LPARAM l) {
    if (ReadOnly() || e_.anchor == e_.caret) return 0;
    Copy(w, l);
    ReplaceSelection(h_, e_, u"", true);
    return 0;
  }
  LRESULT Paste(WPARAM, LPARAM) {
    if (ReadOnly()) return 0;
    std::u16string text;
    std::optional<std::u16string> shared;
    // Desktop text is used when the desktop clipboard is set and answers with text; otherwise the
    // internal copy is. Empty text pastes nothing.
    if (DesktopClipboard* desktop = gDesktopClipboard.load()) shared = desktop->Text();
    if (shared) {
      text = std::move(*shared);
    } else {
      Clipboard& c = TheClipboard();
      std::lock_guard lock(c.mutex);
      text = c.text;
    }
    if (!text.empty()) ReplaceSelection(h_, e_, std::move(text), true);
    return 0;
  }
  LRESULT Clear(WPARAM, LPARAM) {
    // Deletes the selection without copying it.
    if (!ReadOnly()) ReplaceSelection(h_, e_, u"", true);
    return 0;
  }

  // ---- Selection and formatting rectangle
  LRESULT GetSel(WPARAM w, LPARAM l) {
    DWORD a = static_cast<DWORD>(std::min(e_.anchor, e_.caret)),
          b = static_cast<DWORD>(std::max(e_.anchor, e_.caret));
    if (w) *reinterpret_cast<DWORD*>(w) = a;
    if (l) *reinterpret_cast<DWORD*>(l) = b;
    // The return value packs each end into 16 bits, so positions above 65535 are exact only
    // through the pointers in w and l.
    return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b)));
  }
  // A negative start drops the selection; a negative end runs to the end of the text.
  LRESULT SetSel(WPARAM w, LPARAM l) {
    // Casting through int makes a wParam or lParam of -1 negative at any register width.
    auto start = static_cast<std::intptr_t>(static_cast<int>(w)),
         end = static_cast<std::intptr_t>(static_cast<int>(l));
    if (start < 0) {
      e_.anchor = e_.caret;
    } else {
      std::size_t n = e_.text.size();
      // anchor becomes start and caret becomes end, each clamped to the text length, so a start
      // above end leaves the caret before the anchor. (0, -1) selects all with the caret at the
      // end.
      e_.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), n);
      e_.caret = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
    }
    InvalidateRect(h_, nullptr, FALSE);
    return 0;
  }
  LRESULT ReplaceSel(WPARAM, LPARAM l) {
    ReplaceSelection(h_, e_, l ? AnsiToWide(reinterpret_cast<const char*>(l)) : std::u16string(),
                     true);
    return 0;
  }
  LRESULT GetRect(WPARAM, LPARAM l) {
    if (l) *reinterpret_cast<RECT*>(l) = e_.formatSet ? e_.format : DefaultFormat(h_);
    return 0;
  }
  LRESULT SetRect(WPARAM, LPARAM l) {
    // A null rectangle returns the control to the default format rectangle.
    e_.formatSet = l != 0;
    if (l) e_.format = *reinterpret_cast<const RECT*>(l);
    Layout(h_, e_);
    return 0;
  }
  LRESULT SetRectAndRedraw(WPARAM w, LPARAM l) {
    // EM_SETRECT repaints afterwards, and EM_SETRECTNP does not.
    SetRect(w, l);
    InvalidateRect(h_, nullptr, TRUE);
    return 0;
  }
  LRESULT LimitText(WPARAM w, LPARAM) {
    // Zero sets the largest limit this control takes.
    e_.limit = w ? static_cast<std::size_t>(w) : 0x7FFFFFFE;
    return 0;
  }
  LRESULT GetLimitText(WPARAM, LPARAM) { return static_cast<LRESULT>(e_.limit); }

  // ---- Lines and scrolling
  LRESULT GetLineCount(WPARAM, LPARAM) { return static_cast<LRESULT>(e_.lines.size()); }
  LRESULT LineIndex(WPARAM w, LPARAM) {
    // A negative line means the caret's line; a line past the last answers -1.
    std::size_t line = static_cast<int>(w) < 0 ? LineOf(e_, e_.caret) : static_cast<std::size_t>(w);
    return line < e_.lines.size() ? static_cast<LRESULT>(e_.lines[line].start) : -1;
  }
  LRESULT LineFromChar(WPARAM w, LPARAM) {
    return static_cast<LRESULT>(
        LineOf(e_, static_cast<int>(w) < 0 ? e_.caret : static_cast<std::size_t>(w)));
  }
  LRESULT GetFirstVisibleLine(WPARAM, LPARAM) { return static_cast<LRESULT>(e_.firstLine); }
  LRESULT LineScroll(WPARAM, LPARAM l) {
    long target = static_cast<long>(e_.firstLine) + static_cast<long>(l);
    ScrollTo(h_, e_, static_cast<std::size_t>(std::max(0L, target)), false);
    return Multi(h_);
  }
  LRESULT Scroll(WPARAM w, LPARAM) {
    long step = static_cast<long>(VisibleLines(h_, e_));
    // Any other code moves nothing.
    long delta = w == SB_LINEUP     ? -1
                 : w == SB_LINEDOWN ? 1
                 : w == SB_PAGEUP   ? -step
                 : w == SB_PAGEDOWN ? step
                                    : 0;
    long target = std::max(0L, static_cast<long>(e_.firstLine) + delta);
    std::size_t before = e_.firstLine;
    ScrollTo(h_, e_, static_cast<std::size_t>(target), true);
    return MAKELPARAM(
        static_cast<WORD>(static_cast<long>(e_.firstLine) - static_cast<long>(before)), 1);
  }
  LRESULT ScrollCaret(WPARAM, LPARAM) {
    ScrollCaretIntoView(h_, e_);
    return TRUE;
  }

  // ---- State
  LRESULT GetModify(WPARAM, LPARAM) { return e_.modified; }
  LRESULT SetModify(WPARAM w, LPARAM) {
    e_.modified = w != 0;
    return 0;
  }
  LRESULT SetReadOnly(WPARAM w, LPARAM) {
    DWORD s = StyleOf(h_);
    // Read-only lives only in the style bit, which ReadOnly reads back.
    SetWindowLong(h_, GWL_STYLE, static_cast<LONG_PTR>(w ? (s | ES_READONLY) : (s & ~ES_READONLY)));
    return TRUE;
  }
  LRESULT GetDlgCode(WPARAM, LPARAM) { return 0x81; }  // wants characters and arrows

  HWND h_;
  Edit& e_;
};

LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Edits();
  // State exists from WM_NCCREATE on; the creation itself is left to the default procedure.
  if (msg == WM_NCCREATE) {
    table.Create(h);
    return DefWindowProc(h, msg, w, l);
  }
  auto e = table.Find(h);
  // Messages for a window without state go to the default procedure.
  if (!e) return DefWindowProc(h, msg, w, l);
  if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY drops the state and is not passed on.
    table.Remove(h);
    return 0;
  }
  LRESULT result = 0;
  // A wrapper is built for each message. Messages missing from its table go to the default
  // procedure.
  if (EditWindow(h, *e).Handle(msg, w, l, result)) return result;
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterEditClass() {
  // No class brush is given; Paint fills the background itself. The cursor is the text I-beam.
  RegisterSystemClass(WC_EDIT, CS_DBLCLKS | CS_PARENTDC, &EditProc, nullptr,
                      LoadCursor(nullptr, IDC_IBEAM));
}

DesktopClipboard* SetDesktopClipboard(DesktopClipboard* clipboard) {
  // Returns the previous clipboard so a caller can restore it; null turns the desktop clipboard
  // off.
  return gDesktopClipboard.exchange(clipboard);
}

}  // namespace host::win
