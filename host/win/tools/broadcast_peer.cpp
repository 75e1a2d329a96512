// Test peer: a second process on the desktop that waits for one registered message.
//
// Usage: broadcast_peer NAME. Prints "ready" once its top-level window exists,
// then "got WPARAM LPARAM" when NAME arrives by broadcast, and exits.
#include <cstdio>
#include <string>

#include "platform/window.h"

namespace {
UINT gMessage = 0;

LRESULT PeerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == gMessage && gMessage) {
    std::printf("got %lu %ld\n", static_cast<unsigned long>(w), static_cast<long>(l));
    std::fflush(stdout);
    PostQuitMessage(0);
    return 1;
  }
  return DefWindowProc(h, msg, w, l);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gMessage = RegisterWindowMessage(argv[1]);
  WNDCLASS wc;
  wc.lpfnWndProc = WndProcFromFunction(&PeerProc);
  wc.lpszClassName = "BroadcastPeer";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "BroadcastPeer", "peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr);
  if (!h || !gMessage) return 3;
  std::printf("ready %u\n", gMessage);
  std::fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  DestroyWindow(h);
  return 0;
}
