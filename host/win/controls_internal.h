// What the host's controls share: per-window state tables and class registration.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace host::win {

// The state of each window of one control class, made at WM_NCCREATE and
// dropped at WM_NCDESTROY. Find hands out a counted reference so that the
// state outlives a procedure call that destroys its own window.
template <class T>
class ControlTable {
 public:
  std::shared_ptr<T> Create(HWND h) {
    std::lock_guard lock(mutex_);
    auto s = std::make_shared<T>();
    table_[HandleValue(h)] = s;
    return s;
  }
  std::shared_ptr<T> Find(HWND h) {
    std::lock_guard lock(mutex_);
    auto it = table_.find(HandleValue(h));
    return it == table_.end() ? nullptr : it->second;
  }
  void Remove(HWND h) {
    std::lock_guard lock(mutex_);
    table_.erase(HandleValue(h));
  }

 private:
  std::mutex mutex_;
  std::map<std::uintptr_t, std::shared_ptr<T>> table_;
};

// The brush a control's parent gives for its background (WM_CTLCOLOREDIT,
// WM_CTLCOLORSTATIC); the fallback when there is no parent or it gives none.
inline HBRUSH ParentBrush(HWND control, UINT ctlColor, HDC dc, HBRUSH fallback) {
  HWND parent = GetParent(control);
  LRESULT brush =
      parent ? SendMessage(parent, ctlColor, HandleValue(dc), reinterpret_cast<LPARAM>(control))
             : 0;
  return brush ? HandleFromValue<HBRUSH>(static_cast<std::uintptr_t>(brush)) : fallback;
}

// A one-pixel line from (x1, y1) up to (x2, y2) in a system colour: the edges of
// bevels, tabs and frames.
inline void SysColorLine(HDC dc, int x1, int y1, int x2, int y2, int color) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
  HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(pen));
}

// The host's own classes, registered once before the first window is made.
void EnsureSystemClasses();
void RegisterEditClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterToolbarClass();
void RegisterTooltipClass();
void RegisterModalBoxClass();
void RegisterTabClass();
void RegisterPanelClass();
void RegisterBevelClass();

// Installs the windowed presenter of modal boxes unless another one is set.
void EnsureWindowedModalBoxes();

}  // namespace host::win
