// The window system's shared state: handle tables, windows, classes, thread queues.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/win/clock.h"
#include "platform/window.h"

typedef struct _cairo_surface cairo_surface_t;

namespace host::win {

using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0, wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
  int windows = 0;  // live windows of the class
  bool system = false;
};

struct Queue;

// A display that a thread's loop waits on besides its queue (x11_display.cpp).
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Called idle, without the desktop's lock: shows what changed, waits for
  // input, a wake or the timeout (none: no limit), and turns the input into
  // the platform's messages.
  virtual void WaitForInput(std::optional<std::chrono::milliseconds> timeout) = 0;
  // From any thread, under the lock: ends a wait in progress.
  virtual void Wake() = 0;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::shared_ptr<Queue> queue;  // of the owning thread
  DWORD style = 0, exStyle = 0;
  std::u16string text;
  RECT rect;  // in the parent's client coordinates; screen for a top-level window
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<LONG_PTR> extra;
  bool destroying = false;
  RECT update;  // invalid part of the client area; empty when none
  bool erase = false;
  cairo_surface_t* surface = nullptr;  // the whole window, frame included
  // A top-level window with its children as its own thread last composed them while idle, at
  // `pictureRect` on the screen: a display of another thread shows this, never the surfaces
  // that thread may be drawing into at that moment.
  cairo_surface_t* picture = nullptr;
  RECT pictureRect{};
  // As WM_NCACTIVATE last told it: the caption is drawn active.
  bool captionActive = false;
  ~Window();
};

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  bool wait = true;
  std::shared_ptr<Queue> sender;
  DWORD error = 0;  // set for the sender when the receiver refused the message
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  WallTime due;
  TIMERPROC proc = nullptr;
  std::uint64_t order = 0;  // ties are fired in the order the timers were set
};

// Moving or sizing a window with the mouse: driven by input, not by a nested loop.
struct Tracking {
  HWND hwnd = nullptr;
  LRESULT hit = HTNOWHERE;  // HTCAPTION moves; a border answer sizes
  POINT start;
  RECT startRect;
};

// One thread's message queue and input state.
struct Queue {
  std::thread::id thread;
  DWORD threadId = 0;
  std::condition_variable_any cv;  // waits under the global lock
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  Tracking tracking;
  int inSend = 0;  // handling a message sent from another thread
  DWORD lastMessageTime = 0;
  bool alive = true;
  // Key state as of the input messages this thread has taken so far.
  BYTE keys[256] = {};
  InputSource* source = nullptr;  // the display this thread's loop waits on, if any
  HCURSOR cursor = nullptr;       // as SetCursor last set it for this thread
  HWND leaveTracked = nullptr;    // told WM_MOUSELEAVE when the pointer leaves it
};

struct Desktop {
  std::recursive_mutex mutex;
  // Looked up only through FindWindowPtr.
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::uintptr_t nextHandle = 0x10010;
  std::vector<HWND> topLevel;  // z-order, top first
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC001;
  std::map<std::uintptr_t, std::shared_ptr<Procedure>> procs;
  std::map<std::uintptr_t, const WndProcBinding*> bindings;
  std::map<LRESULT (*)(HWND, UINT, WPARAM, LPARAM), WNDPROC> functionProcs;
  std::uintptr_t nextProc = 0x7F000010;
  std::map<std::thread::id, std::shared_ptr<Queue>> queues;
  DWORD nextThreadId = 0x100;
  HWND foreground = nullptr;
  POINT cursor{640, 512};
  std::uint64_t timerOrder = 0;
  UINT_PTR nextThreadTimer = 0x7FF0;
  // Double-click detection.
  HWND lastClickWindow = nullptr;
  UINT lastClickButton = 0;
  WallTime lastClickTime;
  POINT lastClickPoint;
  BYTE keys[256] = {};
  // The display that shows every thread's top-level windows, if any: each thread composes its
  // windows' pictures when it goes idle and wakes it.
  InputSource* presenter = nullptr;
};

Desktop& D();
using Lock = std::unique_lock<std::recursive_mutex>;

// The one lookup of a window handle: null for a dead or foreign handle. It
// takes the desktop's lock, which is recursive, so that code already under
// the lock looks windows up through it too.
std::shared_ptr<Window> FindWindowPtr(HWND hwnd);
// The calling thread's queue, made on first use.
std::shared_ptr<Queue> CurrentQueue();
void SetError(DWORD code);
// Window procedures nest at most this deep on one thread; one more call is
// refused with 0 and ERROR_STACK_OVERFLOW, as the platform refuses a runaway
// recursion instead of running off its stack.
inline constexpr int kMaxProcedureNesting = 64;
bool AtProcedureNestingLimit();

// Procedures of the host's own classes.
WNDPROC MakeProcedure(Procedure proc);
// Ends a procedure of MakeProcedure; a call in progress completes.
void ReleaseProcedure(WNDPROC proc);
// Registers a class of the host (global to every module).
void RegisterSystemClass(const char* name, UINT style, Procedure proc, HBRUSH background,
                         HCURSOR cursor);

// Geometry: the frame's thickness and the client origin inside the window.
RECT ClientInset(DWORD style, DWORD exStyle);
POINT ClientOriginOnScreen(const Window& w);  // under the lock
RECT WindowScreenRect(const Window& w);       // under the lock
// Shown, with every ancestor shown and none minimised; under the lock.
bool IsVisibleLocked(const Window& w);
SIZE ClientSize(const Window& w);

// The window tree and z-order, under the lock.
std::vector<HWND>& SiblingList(Window& w);  // the parent's children or the top-level list
void RemoveFrom(std::vector<HWND>& v, HWND h);
// Places a top-level window at the top of its band (topmost or not).
void PlaceTopLevelAtTop(Window& w);
// Owned windows stay above their owner, as the platform keeps them.
void RaiseOwned(HWND owner);

// A class by name, under the lock: the module's own first; else, unless
// `exactInstance`, a system, global or any other module's class.
std::shared_ptr<WindowClass> FindClassLocked(std::string_view name, HINSTANCE instance,
                                             bool exactInstance);

// Messages: wakes a thread's loop.
void Wake(Queue& q);
void WakeAll();
// Handles messages sent from other threads to the calling thread; with `waitedOnly`, only
// those whose sender waits for the answer.
void ProcessIncomingSent(Lock& lock, Queue& self, bool waitedOnly = false);

// Timers due on the virtual clock: "advance 600 ms" fires on the calling
// thread exactly the timers that fall due, in order of their due time.
void AdvanceTimers(std::chrono::milliseconds by);

// Cross-process broadcast of registered messages (broadcast_channel.cpp).
void BroadcastToOtherProcesses(UINT msg, WPARAM wParam, LPARAM lParam);
void StartBroadcastListener();

// Window surfaces (painting.cpp).
void EnsureSurface(Window& w);
void ScrollSurface(Window& w, const RECT& area, int dx, int dy);
// Composes the pictures of the calling thread's shown top-level windows; under the lock.
void ComposePictures(const Queue& self);

// Tracking a move or size from the mouse (input.cpp).
void StartTracking(HWND hwnd, LRESULT hit);

}  // namespace host::win
