// The address bar: shows the top page's address; Enter goes to what was typed, Escape gives the
// shown address back.
#include "host/browser/address_bar.h"

#include <algorithm>
#include <utility>

#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "platform/controls.h"
#include "platform/text.h"

namespace host::browser {

namespace {

constexpr int kMinWidth = 160, kHeight = 22, kGap = 12;

}  // namespace

AddressBar::AddressBar(BrowserWindow* window, HWND toolbar) : window_(window), toolbar_(toolbar) {
  edit_ = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0,
                         kMinWidth, kHeight, toolbar, nullptr, nullptr, nullptr);
  if (!edit_) return;
  binding_.object = this;
  binding_.method = &AddressBar::Dispatch;
  stub_ = BindWndProc(&binding_);
  next_ = SetWindowProc(edit_, stub_);
  Place();
}

AddressBar::~AddressBar() {
  // Put back only while ours is on top: a later subclass would otherwise lose its place.
  if (IsWindow(edit_) && GetWindowProc(edit_) == stub_) SetWindowProc(edit_, next_);
  if (stub_) UnbindWndProc(stub_);
}

LRESULT AddressBar::Dispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
  return static_cast<AddressBar*>(self)->Proc(h, msg, w, l);
}

LRESULT AddressBar::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC next = next_;
  if (msg == WM_NCDESTROY) {
    SetWindowProc(h, next);
    edit_ = nullptr;
  }
  if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
    if (w == VK_RETURN)
      Go();
    else
      Restore();
    return 0;
  }
  // The characters of Enter and Escape are not text for the field.
  if (msg == WM_CHAR && (w == '\r' || w == '\n' || w == 0x1B)) return 0;
  return CallWindowProc(next, h, msg, w, l);
}

void AddressBar::Show(const std::string& address) {
  std::string before = std::exchange(shown_, address);
  if (!IsWindow(edit_)) return;
  // What a person is typing stays until Enter or Escape.
  if (GetFocus() == edit_ && GetWindowTextW(edit_) != Utf16(before)) return;
  SetWindowTextW(edit_, Utf16(address));
}

void AddressBar::Restore() {
  if (!IsWindow(edit_)) return;
  SetWindowTextW(edit_, Utf16(shown_));
  SendMessage(edit_, EM_SETSEL, 0, -1);
}

void AddressBar::Go() {
  std::string address = BrowserWindow::TypedAddress(Utf8(GetWindowTextW(edit_)));
  if (address.empty()) return Restore();
  // The page takes the focus, so that the field shows the address it was sent to.
  if (WebBrowser* top = window_->top(); top && top->pageWindow()) SetFocus(top->pageWindow());
  window_->RequestNavigate(nullptr, address, 0, u"", {}, {});
  if (IsWindow(edit_) && GetFocus() != edit_) SetWindowTextW(edit_, Utf16(shown_));
}

void AddressBar::Focus() {
  if (!IsWindow(edit_)) return;
  SetFocus(edit_);
  SendMessage(edit_, EM_SETSEL, 0, -1);
}

void AddressBar::Place() {
  if (!IsWindow(edit_) || !IsWindow(toolbar_) || placing_) return;
  placing_ = true;
  RECT c{};
  GetClientRect(toolbar_, &c);
  LONG left = 0;
  LRESULT n = SendMessage(toolbar_, TB_BUTTONCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    RECT r{};
    if (SendMessage(toolbar_, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      left = std::max(left, r.right);
  }
  left += kGap;
  LONG right = c.right - 4;
  // On a narrow window the field keeps a usable width and covers the last buttons.
  if (right - left < kMinWidth) left = std::max<LONG>(0, right - kMinWidth);
  MoveWindow(edit_, left, std::max<LONG>(0, (c.bottom - kHeight) / 2),
             std::max<LONG>(1, right - left), kHeight, TRUE);
  placing_ = false;
}

}  // namespace host::browser
