// Tests compare the messages a procedure saw with a table of named expected entries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace host::win::testing {

// One message as a window procedure saw it.
struct LoggedMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
};

// One expected entry. The name is what a failure shows; a null window
// matches any window; wParam is checked only where the table gives it; an
// optional entry may be missing from the log.
struct ExpectedMessage {
  std::string name;
  HWND hwnd = nullptr;
  UINT msg = 0;
  std::optional<WPARAM> wParam = std::nullopt;
  bool optional = false;
};

inline bool Matches(const ExpectedMessage& e, const LoggedMessage& m) {
  return (!e.hwnd || e.hwnd == m.hwnd) && e.msg == m.msg && (!e.wParam || *e.wParam == m.wParam);
}

// Only the messages of one window, in order.
inline std::vector<LoggedMessage> MessagesOf(const std::vector<LoggedMessage>& log, HWND hwnd) {
  std::vector<LoggedMessage> out;
  std::copy_if(log.begin(), log.end(), std::back_inserter(out),
               [&](const LoggedMessage& m) { return m.hwnd == hwnd; });
  return out;
}

inline std::string Hex(std::uintptr_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Names of the messages the tests log; others show as numbers.
inline std::string MessageName(UINT msg) {
  static const std::pair<UINT, const char*> kNames[] = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_NOTIFY, "WM_NOTIFY"},
      {WM_TIMER, "WM_TIMER"},
      {WM_SIZING, "WM_SIZING"},
      {WM_MOVING, "WM_MOVING"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
      {WM_MENUSELECT, "WM_MENUSELECT"},
      {WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
      {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
      {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
  };
  for (auto& [m, name] : kNames)
    if (m == msg) return name;
  return "message " + Hex(msg);
}

inline std::string Describe(const LoggedMessage& m) {
  return MessageName(m.msg) + " to " + Hex(HandleValue(m.hwnd)) + " wParam=" + Hex(m.wParam);
}

inline std::string Describe(const ExpectedMessage& e) {
  return e.name + (e.wParam ? " wParam=" + Hex(*e.wParam) : "") + (e.optional ? " (optional)" : "");
}

// The log matches when the required entries come in order, each one the
// next logged message (an optional entry that does not match is passed
// over), and nothing is logged after the last entry. A mismatch lists what
// matched, then where and how the two sequences part, then what is left of each.
inline ::testing::AssertionResult MatchesSequence(const std::vector<LoggedMessage>& log,
                                                  const std::vector<ExpectedMessage>& expected) {
  std::ostringstream trail;
  std::size_t at = 0, e = 0;
  for (; e < expected.size(); ++e) {
    if (at < log.size() && Matches(expected[e], log[at])) {
      trail << "    " << expected[e].name << " = " << Describe(log[at++]) << "\n";
    } else if (expected[e].optional) {
      trail << "    " << expected[e].name << " absent (optional)\n";
    } else {
      break;
    }
  }
  if (e == expected.size() && at == log.size()) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "message sequences differ\n" << trail.str();
  out << "  > expected " << (e < expected.size() ? Describe(expected[e]) : "nothing more")
      << "\n  >      got " << (at < log.size() ? Describe(log[at]) : "nothing more") << "\n";
  for (std::size_t i = e + 1; i < expected.size(); ++i)
    out << "    then expected " << Describe(expected[i]) << "\n";
  for (std::size_t i = at + 1; i < log.size(); ++i)
    out << "    then got " << Describe(log[i]) << "\n";
  return ::testing::AssertionFailure() << out.str();
}

}  // namespace host::win::testing
