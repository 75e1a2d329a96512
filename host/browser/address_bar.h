// The address bar: an edit control on the toolbar's free right part that shows the top page's
// address and sends the window to what is typed into it.
#pragma once

#include <string>

#include "platform/window.h"

namespace host::browser {

class BrowserWindow;

class AddressBar {
 public:
  // Made on the toolbar, so that the row above the page keeps its height.
  AddressBar(BrowserWindow* window, HWND toolbar);
  ~AddressBar();
  AddressBar(const AddressBar&) = delete;
  AddressBar& operator=(const AddressBar&) = delete;

  HWND hwnd() const { return edit_; }
  // The address of the page shown; the field shows it unless a person is typing there.
  void Show(const std::string& address);
  const std::string& shown() const { return shown_; }
  // Beside the toolbar's last button, to the toolbar's right edge.
  void Place();
  // Takes the focus with the whole address selected, ready to be typed over.
  void Focus();

 private:
  static LRESULT Dispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void Go();
  void Restore();

  BrowserWindow* window_;
  HWND toolbar_;
  HWND edit_ = nullptr;
  std::string shown_;
  WndProcBinding binding_;
  WNDPROC stub_ = nullptr, next_ = nullptr;
  bool placing_ = false;
};

}  // namespace host::browser
