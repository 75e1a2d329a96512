// Test windows whose procedure records the messages it sees, and a fixture on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "host/win/clock.h"
#include "host/win/message_sequence_testing.h"
#include "platform/window.h"

namespace host::win::testing {

// A window class whose procedure records every message it sees and answers
// from a table of canned results.
class Recorder {
 public:
  explicit Recorder(const char* className, UINT style = 0) : name_(className) {
    binding_ = {this, &Recorder::Thunk};
    proc_ = BindWndProc(&binding_);
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc_;
    wc.lpszClassName = className;
    wc.hbrBackground = HandleFromValue<HBRUSH>(6);  // COLOR_WINDOW + 1
    atom_ = RegisterClass(&wc);
  }
  ~Recorder() {
    UnregisterClass(name_, nullptr);
    UnbindWndProc(proc_);
  }
  HWND Create(DWORD style, HWND parent = nullptr, RECT r = {10, 10, 110, 110}, DWORD ex = 0,
              void* param = nullptr) {
    return CreateWindowEx(ex, name_, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          parent, nullptr, nullptr, param);
  }
  // Messages of interest, in order.
  std::vector<LoggedMessage> log;
  std::map<UINT, LRESULT> answers;
  std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;
  std::set<UINT> watched;  // empty: all
  ATOM atom_ = 0;
  WNDPROC proc_ = nullptr;

 private:
  static LRESULT Thunk(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* r = static_cast<Recorder*>(self);
    if (r->watched.empty() || r->watched.count(m)) r->log.push_back({h, m, w});
    if (r->onMessage) r->onMessage(h, m, w, l);
    if (auto it = r->answers.find(m); it != r->answers.end()) return it->second;
    return DefWindowProc(h, m, w, l);
  }
  const char* name_;
  WndProcBinding binding_;
};

inline std::vector<UINT> Messages(const Recorder& r, HWND h = nullptr) {
  std::vector<UINT> out;
  for (auto& m : r.log)
    if (!h || m.hwnd == h) out.push_back(m.msg);
  return out;
}

// Tests that run on the host's virtual clock, starting at a fixed day.
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 30));
  }
  void TearDown() override { host::win::UseRealClock(); }
};

}  // namespace host::win::testing
