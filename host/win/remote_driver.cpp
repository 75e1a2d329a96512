// A program driven by a session: commands arrive on a pipe whenever the program's loop is idle,
// its boxes are answered by the session, and each command is answered once its effects are done.
#include "host/win/remote_driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/win/dialog_testing.h"
#include "host/win/modal_service.h"
#include "host/win/remote_protocol.h"
#include "host/win/utf8.h"
#include "host/win/window_testing.h"
#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"
#include "platform/text.h"
#include "platform/window.h"

namespace host::win {

namespace {

// The pipe carries UTF-8, as session scripts are written; windows hold the code page's text.
std::string Utf8(std::u16string_view s) { return AnsiToUtf8(WideToAnsi(s)); }

std::string Caption(HWND h) {
  std::string text = GetWindowText(h);
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '&' || (i + 1 < text.size() && text[++i] == '&')) plain += text[i];
  return plain;
}

void Descendants(HWND parent, std::vector<HWND>& out) {
  HWND first = GetWindow(parent, GW_CHILD);
  std::vector<HWND> children;
  for (HWND c = first ? GetWindow(first, GW_HWNDLAST) : nullptr; c; c = GetWindow(c, GW_HWNDPREV))
    children.push_back(c);
  for (HWND c : children) {
    out.push_back(c);
    Descendants(c, out);
  }
}

bool Shown(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

POINT Centre(HWND h, RECT r) {
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(h, &p);
  return p;
}

class Driver : public ModalAnswerer {
 public:
  Driver(int in, int out) : in_(in), out_(out) {}

  // The loop has nothing to do: the command in progress is done; the next one is taken.
  // Answers true while the session goes on.
  bool Idle() {
    if (finished_) return false;
    if (!greeted_) {
      greeted_ = true;
      Send({"ready"});
    }
    if (pending_) {
      pending_ = false;
      Send({"ok"});
    }
    for (;;) {
      std::vector<std::string> f;
      if (!Read(&f)) {
        // The session has gone: the program ends as if closed.
        finished_ = true;
        PostQuitMessage(0);
        return true;
      }
      std::string problem;
      bool waits = Execute(f, &problem);
      if (!problem.empty()) {
        Send({"error", problem});
        continue;
      }
      if (waits) {
        pending_ = true;
        return true;
      }
      Send({"ok"});
    }
  }

  std::optional<ModalReply> Answer(const ModalBox& box) override {
    Send({"box", box.kind == ModalKind::kInputBox ? "input" : "message", Utf8(box.caption),
          Utf8(box.text), std::to_string(box.type), Utf8(box.preset)});
    std::vector<std::string> f;
    if (!Read(&f) || f.size() < 3 || f[0] != "reply") return std::nullopt;
    return ModalReply{std::atoi(f[1].c_str()), AnsiToWide(f[2])};
  }

 private:
  void Send(const std::vector<std::string>& fields) { WriteLine(out_, fields); }

  bool Read(std::vector<std::string>* fields) {
    if (!ReadLine(in_, fields)) return false;
    for (std::string& f : *fields) f = Utf8ToAnsi(f);
    return true;
  }

  // Carries a command out; answers whether its effects come through the loop.
  bool Execute(const std::vector<std::string>& f, std::string* problem) {
    const std::string& name = f[0];
    auto arg = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (name == "window") return Window(arg(1), problem);
    if (name == "click") return Click(arg(1), problem);
    if (name == "helpbutton") return ClickHelpButton(problem);
    if (name == "type") {
      TypeText(AnsiToWide(arg(1)));
      return true;
    }
    if (name == "choose") return Choose(arg(1), arg(2), problem);
    if (name == "key") {
      // The modifiers are held while the last key is pressed, as a person does.
      std::vector<BYTE> keys;
      for (std::size_t i = 1; i < f.size(); ++i)
        keys.push_back(static_cast<BYTE>(std::atoi(f[i].c_str())));
      if (keys.empty()) {
        *problem = "key needs a key";
        return false;
      }
      for (std::size_t i = 0; i + 1 < keys.size(); ++i) keybd_event(keys[i], 0, 0, 0);
      keybd_event(keys.back(), 0, 0, 0);
      keybd_event(keys.back(), 0, KEYEVENTF_KEYUP, 0);
      for (std::size_t i = keys.size() - 1; i-- > 0;) keybd_event(keys[i], 0, KEYEVENTF_KEYUP, 0);
      return true;
    }
    if (name == "color") {
      unsigned v = static_cast<unsigned>(std::strtoul(arg(1).c_str() + 1, nullptr, 16));
      PrepareColorAnswer(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
      return false;
    }
    if (name == "font") {
      PrepareFontAnswer(
          FontAnswer{arg(1), std::atoi(arg(2).c_str()), arg(3) == "1", arg(4) == "1"});
      return false;
    }
    if (name == "screenshot") {
      PaintAll();
      if (!WriteDesktopPng(arg(1))) *problem = "cannot write " + arg(1);
      return false;
    }
    *problem = "unknown command " + name;
    return false;
  }

  bool Window(const std::string& title, std::string* problem) {
    HWND h = FindWindow("", title);
    if (!h || !IsWindowVisible(h)) {
      *problem = "no window \"" + title + "\"";
      return false;
    }
    target_ = h;
    return false;
  }

  bool Click(const std::string& caption, std::string* problem) {
    if (!IsWindow(target_)) {
      *problem = "no window chosen";
      return false;
    }
    std::vector<HWND> all;
    Descendants(target_, all);
    for (HWND h : all) {
      if (!Shown(h)) continue;
      if (GetClassName(h) == WC_TABCONTROL && ClickTab(h, caption)) return true;
      if (GetClassName(h) == "STATIC" || Caption(h) != caption) continue;
      // A field is entered as Tab enters it: focused, its whole text selected.
      if (GetClassName(h) == "EDIT") {
        SetFocus(h);
        SendMessage(h, EM_SETSEL, 0, -1);
        return true;
      }
      RECT r;
      GetClientRect(h, &r);
      POINT p = Centre(h, r);
      ClickAt(p.x, p.y);
      return true;
    }
    *problem = "no control \"" + caption + "\"";
    return false;
  }

  // The caption's help button, found where the window's hit testing answers HTHELP.
  bool ClickHelpButton(std::string* problem) {
    if (!IsWindow(target_)) {
      *problem = "no window chosen";
      return false;
    }
    RECT r;
    GetWindowRect(target_, &r);
    POINT origin{0, 0};
    ClientToScreen(target_, &origin);
    for (int y = r.top; y < origin.y; ++y)
      for (int x = r.right - 1; x >= r.left; --x) {
        LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
        if (SendMessage(target_, WM_NCHITTEST, 0, at) != HTHELP) continue;
        ClickAt(x, y);
        return true;
      }
    *problem = "no help button";
    return false;
  }

 public:
  // What the program opens with the desktop's programs (a folder, a help topic) is told.
  void Opened(const std::string& target) { Send({"opened", AnsiToUtf8(target)}); }

 private:
  bool ClickTab(HWND tabs, const std::string& caption) {
    LRESULT n = SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[128] = {};
      TCITEM item;
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessage(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      if (caption != text) continue;
      RECT r{};
      SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      POINT p = Centre(tabs, r);
      ClickAt(p.x, p.y);
      return true;
    }
    return false;
  }

  // The combo box named by its label (the label before it) or by its text now.
  bool Choose(const std::string& itemText, const std::string& box, std::string* problem) {
    if (!IsWindow(target_)) {
      *problem = "no window chosen";
      return false;
    }
    std::vector<HWND> all;
    Descendants(target_, all);
    bool labelSeen = false;
    for (HWND h : all) {
      if (GetClassName(h) == "STATIC" && Caption(h) == box) labelSeen = true;
      if (GetClassName(h) != WC_COMBOBOX || !Shown(h)) continue;
      if (!labelSeen && Caption(h) != box) continue;
      LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(itemText.c_str()));
      if (i == CB_ERR) {
        *problem = "no item \"" + itemText + "\" in \"" + box + "\"";
        return false;
      }
      // As a choice in the open list: the selection, then the parent hears of it.
      SetFocus(h);
      SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessage(GetParent(h), WM_COMMAND,
                  MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(h));
      return true;
    }
    *problem = "no box \"" + box + "\"";
    return false;
  }

  int in_, out_;
  bool greeted_ = false, pending_ = false, finished_ = false;
  HWND target_ = nullptr;
};

// The driver lives as long as the program; the thread that loops first is driven.
std::unique_ptr<Driver> gDriver;
thread_local bool tDriven = false;

}  // namespace

void EnsureRemoteDriver() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* fds = std::getenv(kRemoteDriverVariable);
    int in = -1, out = -1;
    if (!fds || std::sscanf(fds, "%d,%d", &in, &out) != 2 || in < 0 || out < 0) return;
    gDriver = std::make_unique<Driver>(in, out);
    tDriven = true;
    SetModalAnswerer(gDriver.get());
    SetShellOpener([](const std::string& target) {
      gDriver->Opened(target);
      return true;
    });
    SetDialogDriver([](HWND) { return gDriver->Idle(); });
  });
}

bool IsRemoteDriverThread() {
  EnsureRemoteDriver();
  return tDriven;
}

bool RemoteDriverIdle() { return IsRemoteDriverThread() && gDriver->Idle(); }

}  // namespace host::win
