// The find box: "Find what", "Find Next", "Match case", "Cancel"; modeless, owned by the browser
// window, searching the page that had the focus when it was opened.
#include "host/browser/find_dialog.h"

#include <algorithm>

#include "host/browser/browser_window.h"
#include "host/browser/page_view.h"
#include "host/browser/web_browser.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/modal.h"
#include "platform/text.h"

namespace host::browser {

namespace {

// Find Next and Cancel carry the standard OK and Cancel ids. Proc tests for these ids, and
// EditDispatch sends them for Enter and Escape.
constexpr int kFindNextId = IDOK, kCancelId = IDCANCEL, kWhatId = 1152, kMatchCaseId = 1041;
constexpr const char* kClass = "BrowserFindBox";

// Maps ASCII capitals, and the Latin-1 capitals from 0xC0 to 0xDE, to lowercase by adding 32: 'É'
// (0xC9) becomes 'é' (0xE9). Every other character stays as it is.
char16_t Folded(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 capitals, the multiplication sign left alone.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// Tries each start from `from` up to `last` inclusive, as long as the text still fits. In "abcab",
// looking for "ab" from 1, starts 1 to 3 are tried and 3 is returned.
std::optional<std::size_t> FindFrom(const std::u16string& text, const std::u16string& what,
                                    std::size_t from, std::size_t last, bool matchCase) {
  auto same = [matchCase](char16_t a, char16_t b) {
    return matchCase ? a == b : Folded(a) == Folded(b);
  };
  for (std::size_t i = from; i + what.size() <= text.size() && i <= last; ++i)
    if (std::equal(what.begin(), what.end(), text.begin() + static_cast<std::ptrdiff_t>(i), same))
      return i;
  return std::nullopt;
}

// Only the class's default procedure; Create replaces it on the box with the procedure bound to
// the FindDialog.
LRESULT PlainProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

void EnsureClass() {
  // The class is registered once per process, before the first box is made.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc;
  // The face of the controls on it, as a dialog has.
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpfnWndProc = WndProcFromFunction(&PlainProc);
  wc.lpszClassName = kClass;
  RegisterClass(&wc);
}

}  // namespace

std::optional<std::size_t> FindNextIn(const std::u16string& text, const std::u16string& what,
                                      std::size_t from, bool matchCase) {
  // An empty text to find, or one longer than the page text, never matches.
  if (what.empty() || what.size() > text.size()) return std::nullopt;
  // A start past the end is clamped. When nothing follows, a second pass starts over at 0:
  // searching "abab" for "ab" from 3, the first pass has no room and the second finds 0.
  from = std::min(from, text.size());
  if (auto at = FindFrom(text, what, from, text.size(), matchCase)) return at;
  // Round to the start, up to where this search began.
  return FindFrom(text, what, 0, from, matchCase);
}

// proc_ and editStub_ are window procedures made from the two bindings. Through them, the box's
// and the field's messages reach this object's Proc and EditDispatch.
FindDialog::FindDialog(BrowserWindow* window) : window_(window) {
  binding_ = {this, &FindDialog::Dispatch};
  proc_ = BindWndProc(&binding_);
  editBinding_ = {this, &FindDialog::EditDispatch};
  editStub_ = BindWndProc(&editBinding_);
}

// The box is destroyed before the procedures are unbound, so its last messages, WM_NCDESTROY
// included, still reach Proc and EditDispatch.
FindDialog::~FindDialog() {
  if (IsWindow(box_)) DestroyWindow(box_);
  UnbindWndProc(proc_);
  UnbindWndProc(editStub_);
}

void FindDialog::Create() {
  EnsureClass();
  RECT frame{};
  GetWindowRect(window_->frameWindow(), &frame);
  // The box is placed 400 pixels left of the frame's right edge, never left of x 0, and 90 below
  // the frame's top. It is owned by the frame window.
  box_ = CreateWindowEx(WS_EX_DLGMODALFRAME, kClass, "Find", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        std::max<LONG>(0, frame.right - 400), frame.top + 90, 370, 110,
                        window_->frameWindow(), nullptr, nullptr, nullptr);
  if (!box_) return;
  // Swaps the class's default procedure for the one bound to this object.
  SetWindowProc(box_, proc_);
  auto control = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
                     int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, box_,
                          HandleFromValue<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                          nullptr);
  };
  control(WC_STATIC, "Find what:", 0, 8, 14, 66, 18, -1);
  what_ = control(WC_EDIT, "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 78, 10, 184, 22, kWhatId);
  next_ =
      control(WC_BUTTON, "Find Next", WS_TABSTOP | BS_DEFPUSHBUTTON, 274, 8, 82, 24, kFindNextId);
  cancel_ = control(WC_BUTTON, "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 274, 38, 82, 24, kCancelId);
  matchCase_ =
      control(WC_BUTTON, "Match case", WS_TABSTOP | BS_AUTOCHECKBOX, 8, 44, 110, 20, kMatchCaseId);
  // Enter and Escape in the field act as the two buttons, as in a dialog.
  if (what_) editNext_ = SetWindowProc(what_, editStub_);
}

void FindDialog::Show() {
  HWND focus = GetFocus();
  // The focus is recorded only when it is a page view; otherwise the page searched last stays the
  // target.
  if (window_->ViewOf(focus)) searchedPage_ = focus;
  if (!IsWindow(box_)) Create();
  if (!box_) return;
  ShowWindow(box_, SW_SHOW);
  SetForegroundWindow(box_);
  SetFocus(what_);
  // Selects all of the field's text, so typing replaces the last search.
  SendMessage(what_, EM_SETSEL, 0, -1);
}

void FindDialog::Hide() {
  if (!IsWindow(box_)) return;
  ShowWindow(box_, SW_HIDE);
  // The page searched takes the focus back, with its selection on the text found.
  HWND page = IsWindow(searchedPage_) ? searchedPage_ : nullptr;
  // When the page searched is gone, the focus goes to the top page's window.
  if (!page && window_->top()) page = window_->top()->pageWindow();
  SetForegroundWindow(window_->frameWindow());
  if (page) SetFocus(page);
}

HWND FindDialog::Control(const std::string& caption) const {
  if (caption == "Find what") return what_;
  // Buttons are found by their window text, so the caption must match exactly, case included.
  for (HWND h : {next_, cancel_, matchCase_})
    if (h && GetWindowTextW(h) == Utf16(caption)) return h;
  return nullptr;
}

WebBrowser* FindDialog::Searched() const {
  if (PageView* v = window_->ViewOf(searchedPage_))
    if (v->browser()) return v->browser();
  return window_->top();
}

void FindDialog::FindNext() {
  std::u16string what = GetWindowTextW(what_);
  WebBrowser* b = Searched();
  if (what.empty() || !b || !b->document()) return;
  page::DocumentObject& d = b->document()->page().object();
  const std::u16string& text = d.doc().Text().text();
  // After the selection, so that the same button steps through the occurrences.
  std::size_t from = d.selectionActive() ? d.selection().end : 0;
  if (d.selectionActive() && d.selection().end == d.selection().start) from = d.selection().start;
  bool matchCase = SendMessage(matchCase_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // Starting at the end of the current selection steps through the occurrences. In "a cat a cat"
  // with "cat" selected at 2 to 5, the search starts at 5 and finds 8. Without a selection it
  // starts at 0.
  auto at = FindNextIn(text, what, from, matchCase);
  if (!at) {
    MessageBox(box_, u"Cannot find \"" + what + u"\".", u"Find", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The selection and the scroll both span the match's length in the page text.
  b->document()->page().Select(*at, *at + what.size());
  if (PageView* v = window_->ViewOf(b)) v->Reveal(*at, *at + what.size());
}

LRESULT FindDialog::Dispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
  return static_cast<FindDialog*>(self)->Proc(h, msg, w, l);
}

LRESULT FindDialog::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  try {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
      if (LOWORD(w) == kFindNextId) FindNext();
      if (LOWORD(w) == kCancelId) Hide();
      return 0;
    }
    if (msg == WM_CLOSE) {
      Hide();
      return 0;
    }
  } catch (const std::exception&) {
    // A page that fails to answer ends this search only.
    return 0;
  }
  // This is the box's last message. Clearing the handles lets Show build a fresh box and keeps
  // Control from returning dead handles.
  if (msg == WM_NCDESTROY) box_ = what_ = next_ = cancel_ = matchCase_ = nullptr;
  return DefWindowProc(h, msg, w, l);
}

LRESULT FindDialog::EditDispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* me = static_cast<FindDialog*>(self);
  WNDPROC next = me->editNext_;
  // Enter and Escape become clicks on Find Next and Cancel, sent to the box, so they act as the
  // buttons do.
  if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
    SendMessage(me->box_, WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(w == VK_RETURN ? kFindNextId : kCancelId), BN_CLICKED),
                0);
    return 0;
  }
  // The characters those keys produce are swallowed, so the field never receives them.
  if (msg == WM_CHAR && (w == '\r' || w == '\n' || w == 0x1B)) return 0;
  // On the field's last message, its previous procedure is put back before that procedure handles
  // the message.
  if (msg == WM_NCDESTROY) SetWindowProc(h, next);
  return CallWindowProc(next, h, msg, w, l);
}

}  // namespace host::browser
