// The window system's session and test interface: pumping, time, input, screenshots.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/win/clock.h"
#include "platform/window.h"

namespace host::win {

// Handles every message waiting for the calling thread (sent, posted, paint,
// due timers) without blocking; answers how many were dispatched.
int PumpMessages();

// A check the calling thread's loop runs whenever its queue is empty, before it waits (a
// view that repaints when its model changed without a message); null removes it.
void SetIdleCheck(const void* key, std::function<void()> check);
void RunIdleChecks();

// Advances the host's clock by `by` and fires on the calling thread exactly
// the timers that fall due in that span, in order of their due time (a timer
// that falls due twice fires twice). Other threads' loops are woken.
void AdvanceTimers(std::chrono::milliseconds by);

// Threads a driver runs one at a time. A parked thread handles only what other threads send
// it (the sender waits for the answer), never its posted messages or timers, until `ready`
// answers true; so a session decides when each browser thread runs, and runs the same way
// every time. `ready` is asked under the window system's lock and must not send or wait.
void ParkThread(const std::function<bool()>& ready);
// Makes a parked thread ask its `ready` again; false when the thread has no queue.
bool UnparkThread(DWORD threadId);
// The timer of any thread that falls due first, by `notAfter`; ties go to the one set first.
struct DueTimer {
  WallTime due;
  DWORD threadId = 0;
};
std::optional<DueTimer> EarliestTimer(WallTime notAfter);

// Synthesised input, in screen pixels; the messages arrive when the target
// window's thread pumps.
void MoveMouseTo(int x, int y);
void MouseButton(UINT button, bool down);  // button: WM_LBUTTONDOWN or WM_RBUTTONDOWN
void ClickAt(int x, int y, UINT button = WM_LBUTTONDOWN);
// Key presses for each character (letters, digits, space, punctuation go as WM_CHAR).
void TypeText(std::u16string_view text);
void PressKey(BYTE vk);

// Menus. A driver stands in for the person at TrackPopupMenu: it gets the
// open menu and highlights, opens and chooses items by their text. Without a
// driver a menu closes at once with nothing chosen and is recorded as unexpected.
class MenuSession {
 public:
  virtual ~MenuSession() = default;
  // Highlights the item with this text in the innermost open menu
  // (WM_MENUSELECT); false when there is no such item.
  virtual bool Highlight(std::u16string_view text) = 0;
  // Highlights a submenu item and opens it (WM_INITMENUPOPUP).
  virtual bool Open(std::u16string_view text) = 0;
  // Highlights an item and chooses it; the menus close. A disabled item or a
  // separator is highlighted but cannot be chosen (false; the menu stays open).
  virtual bool Choose(std::u16string_view text) = 0;
  // Closes every menu without a choice.
  virtual void Cancel() = 0;
  // Moves the pointer outside the menu: the window under it gets WM_NCHITTEST.
  virtual void MoveMouse(int x, int y) = 0;
  // The texts of the innermost open menu, "-" for a separator.
  virtual std::vector<std::u16string> Items() const = 0;
  // For each of Items(): whether it is grayed or disabled.
  virtual std::vector<bool> Grayed() const = 0;
  // The windows of the open menus, outermost first; none once the menus have closed.
  virtual std::vector<HWND> Windows() const { return {}; }
};
using MenuDriver = std::function<void(MenuSession&)>;
// Installs the driver for the menus of the calling thread; answers the previous one.
MenuDriver SetMenuDriver(MenuDriver driver);

// Every menu tracked since the last clear: its item texts when it opened, the
// chosen command (0 for none) and whether a driver expected it.
struct MenuRecord {
  std::vector<std::u16string> items;
  UINT chosen = 0;
  bool expected = true;
};
std::vector<MenuRecord> MenuLog();
void ClearMenuLog();

// The toolbar's customise dialog (TB_CUSTOMIZE), driven by a script. Every
// change is asked of the toolbar's notification window (TBN_QUERYDELETE,
// TBN_QUERYINSERT) and reported (TBN_TOOLBARCHANGE); the dialog opens with
// TBN_BEGINADJUST and closes with TBN_ENDADJUST.
class ToolbarCustomizeSession {
 public:
  virtual ~ToolbarCustomizeSession() = default;
  // The commands of the buttons on the toolbar, in order (0 for separators).
  virtual std::vector<int> Buttons() const = 0;
  // The commands offered through TBN_GETBUTTONINFO that are not on the toolbar.
  virtual std::vector<int> Available() = 0;
  virtual bool Move(int from, int to) = 0;
  virtual bool Remove(int index) = 0;
  // Adds a button of Available() at an index.
  virtual bool Add(int command, int to) = 0;
  virtual void Reset() = 0;
};
using ToolbarCustomizeDriver = std::function<void(ToolbarCustomizeSession&)>;
ToolbarCustomizeDriver SetToolbarCustomizeDriver(ToolbarCustomizeDriver driver);

// A modal box is up as a window (scripted boxes too): the observer sees it,
// painted, before it closes; a screenshot can be taken then.
using ModalBoxObserver = std::function<void(HWND box)>;
ModalBoxObserver SetModalBoxObserver(ModalBoxObserver observer);
// Modal boxes become windows. The first top-level window installs this
// unless stdin is a terminal (a person there answers) or a presenter is set.
void InstallWindowedModalBoxes();

// A person uses the desktop: a modal box without a scripted answer waits
// for a click instead of closing with its default.
void SetInteractive(bool interactive);

// The folder of this desktop's registered names and broadcast sockets.
std::string DesktopRuntimeDir();
// Waits until every broadcast that has reached this process from another one
// has been posted to its windows.
void SettleBroadcasts();

// UTF-16 units of text laid out for drawing or measuring on the calling
// thread since it started: what a piece of drawing costs, in characters.
std::size_t LaidOutTextUnits();

// The desktop: every visible window composed in z-order.
bool WriteDesktopPng(const std::string& path);
// The desktop's picture inside a screen rectangle, row by row (CLR_INVALID off the screen).
std::vector<COLORREF> DesktopPixels(const RECT& screen);
// Paints every window of the calling thread that needs it (WM_NCPAINT, WM_PAINT).
void PaintAll();

}  // namespace host::win
