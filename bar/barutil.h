// Window helpers shared by the browser-side objects, and the private message channel.
#pragma once

#include <concepts>

#include "platform/com.h"
#include "platform/controls.h"
#include "platform/window.h"

// ---- Procedure stubs -------------------------------------------------------

// The bound method: the object comes first, then the window procedure's arguments.
using StubMethod = LRESULT (*)(void* object, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Makes a stub that delivers every message to method(object, ...) and answers
// its result; the caller owns it. The stub is a small block of data that the
// host calls through (no executable memory is made).
WNDPROC CreateWndProcStub(StubMethod method, void* object);
// Frees a stub. No window may still use it as its procedure; a stub that is
// not one (or was freed already) is left alone.
void FreeWndProcStub(WNDPROC stub);

// The method of a class as a StubMethod: StubMethodOf<&TBar::HookProc>.
template <auto Method>
LRESULT StubMethodOf(void* object, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return [&]<class T>(LRESULT (T::*)(HWND, UINT, WPARAM, LPARAM)) {
    return (static_cast<T*>(object)->*Method)(hwnd, msg, wParam, lParam);
  }(Method);
}

// ---- The channel -----------------------------------------------------------

inline constexpr WPARAM CHANNEL_TAG = 23;

inline constexpr UINT MSG_BAR_SHOWN = 23052004;
inline constexpr UINT MSG_BAR_HIDDEN = 23052005;
inline constexpr UINT MSG_BAR_CLOSED = 23052006;
inline constexpr UINT MSG_BAR_ACTIVATED = 23052007;
inline constexpr UINT MSG_NOTE_PLACED = 23052013;
inline constexpr UINT MSG_BAR_READY = 23052099;
inline constexpr UINT MSG_ANNOTATION_REMOVED = 230520021;
inline constexpr UINT MSG_ANNOTATION_ADDED = 230520022;
inline constexpr UINT MSG_DOCUMENT_ANNOTATIONS = 230520023;

// Sends a channel message (wParam CHANNEL_TAG) if the window exists; the
// answer is dropped.
void SendIfWindow(HWND hwnd, UINT msg, LPARAM lParam);

// ---- Hooking the toolbar owner ---------------------------------------------

// What the marker and the bar offer for the hook on the toolbar owner window.
// It has no interface identifier: QueryInterface never answers for it.
struct ISubclassClient : IUnknown {
  virtual WNDPROC GetOldWndProc() = 0;
  virtual void SetOldWndProc(WNDPROC proc) = 0;
  // Makes the stub of the client's hook procedure, keeps it, answers it.
  virtual WNDPROC MakeWndProc() = 0;
  virtual HWND GetHookedWnd() = 0;
  virtual void SetHookedWnd(HWND hwnd) = 0;

 protected:
  ~ISubclassClient() = default;
};

// The window that receives the toolbar's notifications, found by setting it
// and putting it back at once; none when the toolbar answers none.
HWND ToolbarOwner(HWND toolbar);

// Finds the window that receives the toolbar's notifications (leaving them
// going there) and subclasses it for the client; false when there is no such
// window or it has no procedure.
bool HookToolbarOwner(HWND& toolbar, ISubclassClient* client);

// One variant per client class (the marker, the bar): they differ only in the
// client's type.
template <class Client>
requires std::derived_from<Client, ISubclassClient> &&
    (!std::same_as<Client, ISubclassClient>)bool HookToolbarOwner(HWND& toolbar, Client* client) {
  return HookToolbarOwner(toolbar, static_cast<ISubclassClient*>(client));
}
