// Top-level windows as X windows painted from the host's surfaces; X events as the platform's
// input.
#include "host/win/x11_display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "host/text/utf.h"
#include "host/win/painting.h"
#include "host/win/window_system.h"
#include "host/win/x11_clipboard.h"
#include "host/win/x11_input.h"
#include "platform/text.h"

// Xlib and cairo after the platform headers: their True, False and None would shadow ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace host::win {

namespace {

constexpr DWORD kExNoActivate = 0x08000000;  // WS_EX_NOACTIVATE

// Xlib reports a window gone between our request and the server's answer as
// an error; the next synchronisation puts things right, so it is not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib's own handler of a broken connection ends the process, and the pages' annotations with
// it. Ours returns, and the display's exit handler notes the loss for the loop to act on.
int NoteIOError(Display*) {
#ifndef MARGINO_X11_IO_ERROR_EXIT
  // An Xlib without exit handlers ends the process when this returns.
  std::fprintf(stderr, "marginobrowser: the display went away; annotations not saved\n");
#endif
  return 0;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What one top-level window looks like to the display, read under the lock.
struct Snapshot {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  DWORD style = 0, exStyle = 0;
  RECT rect{};
  std::u16string text;
};

}  // namespace

class X11Display::Impl final : public InputSource {
 public:
  Impl(Display* dpy, int wakeFd, std::shared_ptr<Queue> queue)
      : dpy_(dpy), wakeFd_(wakeFd), queue_(std::move(queue)) {
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    visual_ = DefaultVisual(dpy_, screen_);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                           "_MOTIF_WM_HINTS"};
    Atom atoms[5];
    XInternAtoms(dpy_, const_cast<char**>(names), 5, False, atoms);
    wmProtocols_ = atoms[0], wmDelete_ = atoms[1], netWmName_ = atoms[2], utf8_ = atoms[3],
    motifHints_ = atoms[4];
    clipboard_ = std::make_unique<X11Clipboard>(
        dpy_, [this](XEvent& e) { deferred_.push_back(e); }, [this] { return lost_; });
  }

  ~Impl() override {
    Detach();
    clipboard_.reset();
    if (lost_)
      DropImages();
    else
      for (auto& [h, s] : shown_) Forget(s);
    shown_.clear();
    XCloseDisplay(dpy_);
    close(wakeFd_);
  }

  // The display's exit handler: called from inside the Xlib call that found the connection
  // broken. Xlib then marks the display dead and returns from that call.
  static void Gone(Display*, void* self) { static_cast<Impl*>(self)->lost_ = true; }
  bool lost() const { return lost_; }
  void OnLost(std::function<void()> then) { onLost_ = std::move(then); }

  void Wake() override {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
  }

  void WaitForInput(std::optional<std::chrono::milliseconds> timeout) override {
    if (!lost_) Wait(timeout);
    if (lost_) Lose();
  }

 private:
  void Wait(std::optional<std::chrono::milliseconds> timeout) {
    Present();
    XFlush(dpy_);
    if (!lost_ && deferred_.empty() && XPending(dpy_) == 0) {
      pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      int ms = timeout ? static_cast<int>(std::min<long long>(timeout->count(), 1 << 30)) : -1;
      poll(fds, 2, ms);
      if (fds[1].revents & POLLIN) {
        std::uint64_t n;
        [[maybe_unused]] auto r = read(wakeFd_, &n, sizeof n);
      }
    }
    // Events taken while a paste waited for another program come first.
    while (!lost_ && !deferred_.empty()) {
      XEvent e = deferred_.front();
      deferred_.pop_front();
      Handle(e);
    }
    while (!lost_ && XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      Handle(e);
    }
  }

  void Detach() {
    Lock lock(D().mutex);
    if (queue_->source == this) queue_->source = nullptr;
    if (D().presenter == this) D().presenter = nullptr;
  }
  void DropImages() {
    for (auto& [h, s] : shown_)
      if (s.image) cairo_surface_destroy(s.image);
    shown_.clear();
  }
  // Once the connection is gone: its windows went with the server, so nothing is sent; the
  // loop waits on its queue alone and whoever asked is told.
  void Lose() {
    if (told_) return;
    told_ = true;
    DropImages();
    Detach();
    if (onLost_) onLost_();
  }

  // One top-level window shown on the display.
  struct Shown {
    ::Window xid = 0;
    bool decorated =
        false;  // the window manager draws its caption: the X window is the client area
    bool viewable = false;
    bool popup = false;  // override-redirect: kept above the managed windows
    RECT area{};         // the part of the screen the X window covers, as last told to or by X
    std::u16string title;
    cairo_surface_t* image = nullptr;  // what it shows, area-sized
  };

  void Forget(Shown& s) {
    if (s.image) cairo_surface_destroy(s.image);
    XDestroyWindow(dpy_, s.xid);
    s = {};
  }

  static bool Decorated(const Snapshot& w) { return (w.style & WS_CAPTION) == WS_CAPTION; }
  // Menus and tooltips: shown where the host puts them, above everything, never managed.
  static bool OverrideRedirect(const Snapshot& w) {
    return !Decorated(w) && (w.exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | kExNoActivate));
  }
  static RECT AreaOf(const Snapshot& w) {
    if (!Decorated(w)) return w.rect;
    RECT in = ClientInset(w.style, w.exStyle);
    return RECT{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right,
                w.rect.bottom - in.bottom};
  }

  std::vector<Snapshot> TakeSnapshots() {
    std::vector<Snapshot> out;
    auto& d = D();
    Lock lock(d.mutex);
    for (HWND h : d.topLevel) {
      auto w = FindWindowPtr(h);
      if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
      out.push_back(Snapshot{h, w->owner, w->style, w->exStyle, w->rect, w->text});
    }
    return out;
  }

  void Create(const Snapshot& w, Shown& s) {
    RECT a = AreaOf(w);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = OverrideRedirect(w) ? True : False;
    attrs.background_pixmap = None;
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    s.xid = XCreateWindow(dpy_, root_, a.left, a.top, std::max<LONG>(1, a.right - a.left),
                          std::max<LONG>(1, a.bottom - a.top), 0, CopyFromParent, InputOutput,
                          visual_, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attrs);
    s.decorated = Decorated(w);
    s.popup = attrs.override_redirect;
    s.area = a;
    XSetWMProtocols(dpy_, s.xid, &wmDelete_, 1);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = a.left, hints.y = a.top;
    hints.width = a.right - a.left, hints.height = a.bottom - a.top;
    XSetWMNormalHints(dpy_, s.xid, &hints);
    if (!s.decorated && !attrs.override_redirect) {
      // Windows that draw their own title (note windows) get no frame from the manager.
      long motif[5] = {2 /* decorations */, 0, 0, 0, 0};
      XChangeProperty(dpy_, s.xid, motifHints_, motifHints_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(motif), 5);
    }
    if (auto owner = shown_.find(w.owner ? GetAncestor(w.owner, GA_ROOT) : nullptr);
        owner != shown_.end())
      XSetTransientForHint(dpy_, s.xid, owner->second.xid);
    XMapWindow(dpy_, s.xid);
  }

  void SetTitle(Shown& s, const std::u16string& text) {
    s.title = text;
    std::string utf8 = host::text::Utf16ToUtf8(text);
    XChangeProperty(dpy_, s.xid, netWmName_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    std::string latin = WideToAnsi(text);
    XStoreName(dpy_, s.xid, latin.c_str());
  }

  // The window's picture as its thread last composed it, cut to the X window's area; null
  // while its thread has not composed one yet.
  cairo_surface_t* Compose(HWND hwnd, const RECT& area) {
    cairo_surface_t* picture = nullptr;
    RECT at{};
    {
      Lock lock(D().mutex);
      if (auto win = FindWindowPtr(hwnd); win && win->picture) {
        picture = cairo_surface_reference(win->picture);
        at = win->pictureRect;
      }
    }
    if (!picture) return nullptr;
    int w = std::max<LONG>(1, area.right - area.left),
        h = std::max<LONG>(1, area.bottom - area.top);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, picture, at.left - area.left, at.top - area.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_flush(img);
    return img;
  }

  // The rows and columns where two images of one size differ; empty when none.
  static RECT Changed(cairo_surface_t* before, cairo_surface_t* after) {
    int w = cairo_image_surface_get_width(after), h = cairo_image_surface_get_height(after);
    if (!before || cairo_image_surface_get_width(before) != w ||
        cairo_image_surface_get_height(before) != h)
      return RECT{0, 0, w, h};
    int stride = cairo_image_surface_get_stride(after);
    const auto* a = cairo_image_surface_get_data(before);
    const auto* b = cairo_image_surface_get_data(after);
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
      const auto* ra = reinterpret_cast<const std::uint32_t*>(a + y * stride);
      const auto* rb = reinterpret_cast<const std::uint32_t*>(b + y * stride);
      if (std::memcmp(ra, rb, static_cast<std::size_t>(w) * 4) == 0) continue;
      int x0 = 0, x1 = w;
      while ((ra[x0] & 0xFFFFFF) == (rb[x0] & 0xFFFFFF)) ++x0;
      while ((ra[x1 - 1] & 0xFFFFFF) == (rb[x1 - 1] & 0xFFFFFF)) --x1;
      r.left = std::min<LONG>(r.left, x0), r.right = std::max<LONG>(r.right, x1);
      r.top = std::min<LONG>(r.top, y), r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
    return r.left < r.right ? r : RECT{0, 0, 0, 0};
  }

  // Puts part of the picture on the X window. The picture's pixels are 32-bit
  // x8r8g8b8 words, which a true-colour visual of depth 24 takes as they are.
  void Copy(Shown& s, int x, int y, int w, int h) {
    if (!s.viewable || !s.image || w <= 0 || h <= 0) return;
    int iw = cairo_image_surface_get_width(s.image), ih = cairo_image_surface_get_height(s.image);
    x = std::max(0, x), y = std::max(0, y);
    w = std::min(w, iw - x), h = std::min(h, ih - y);
    if (w <= 0 || h <= 0) return;
    XImage* img = XCreateImage(dpy_, visual_, 24, ZPixmap, 0,
                               reinterpret_cast<char*>(cairo_image_surface_get_data(s.image)), iw,
                               ih, 32, cairo_image_surface_get_stride(s.image));
    if (!img) return;
    XPutImage(dpy_, s.xid, DefaultGC(dpy_, screen_), img, x, y, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    img->data = nullptr;  // cairo's
    XDestroyImage(img);
  }

  void Update(const Snapshot& w, Shown& s) {
    RECT a = AreaOf(w);
    if (!SameRect(a, s.area)) {
      s.area = a;
      XMoveResizeWindow(dpy_, s.xid, a.left, a.top, std::max<LONG>(1, a.right - a.left),
                        std::max<LONG>(1, a.bottom - a.top));
    }
    if (s.title != w.text || s.title.empty()) SetTitle(s, w.text);
    cairo_surface_t* img = Compose(w.hwnd, s.area);
    if (!img) return;
    RECT c = Changed(s.image, img);
    if (s.image) cairo_surface_destroy(s.image);
    s.image = img;
    Copy(s, c.left, c.top, c.right - c.left, c.bottom - c.top);
  }

  // Brings the display in line with the host's windows: new, moved, retitled,
  // repainted, hidden or gone; the foreground window gets the X focus.
  void Present() {
    auto now = TakeSnapshots();
    for (auto it = shown_.begin(); it != shown_.end();) {
      bool still = false;
      for (auto& w : now) still = still || w.hwnd == it->first;
      if (still) {
        ++it;
        continue;
      }
      Forget(it->second);
      it = shown_.erase(it);
    }
    // Bottom first, so that owners exist before the windows they own.
    for (auto w = now.rbegin(); w != now.rend(); ++w) {
      auto [it, fresh] = shown_.try_emplace(w->hwnd);
      if (fresh) Create(*w, it->second);
      Update(*w, it->second);
    }
    HWND fg = GetForegroundWindow();
    if (fg != focused_) {
      auto it = shown_.find(fg);
      if (it != shown_.end() && it->second.viewable) {
        XRaiseWindow(dpy_, it->second.xid);
        XSetInputFocus(dpy_, it->second.xid, RevertToParent, CurrentTime);
        focused_ = fg;
        // An open menu stays above the window that took the focus.
        for (auto& [h, s] : shown_)
          if (s.popup) XRaiseWindow(dpy_, s.xid);
      }
    }
  }

  HWND HostOf(::Window xid) const {
    for (auto& [h, s] : shown_)
      if (s.xid == xid) return h;
    return nullptr;
  }

  // The window manager moved or sized the window: the host's rectangle follows.
  void Configured(HWND h, Shown& s, int width, int height) {
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(dpy_, s.xid, root_, 0, 0, &x, &y, &child);
    RECT a{x, y, x + width, y + height};
    if (SameRect(a, s.area)) return;
    s.area = a;
    RECT r = a;
    if (s.decorated) {
      RECT in = ClientInset(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)),
                            static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)));
      r = RECT{a.left - in.left, a.top - in.top, a.right + in.right, a.bottom + in.bottom};
    }
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void Key(XKeyEvent& k, bool down) {
    char buf[8] = {};
    KeySym typedSym = 0;
    int n = XLookupString(&k, buf, sizeof buf, &typedSym, nullptr);
    FeedKey(XLookupKeysym(&k, 0), TypedCharacter(typedSym, buf, n), down, k.state);
  }

  void Handle(XEvent& e) {
    if (clipboard_->Handle(e)) return;
    if (e.type == MappingNotify) {
      // Another keyboard layout, or keys bound anew: the key symbols are looked up afresh.
      XRefreshKeyboardMapping(&e.xmapping);
      return;
    }
    HWND h = HostOf(e.xany.window);
    if (!h) return;
    Shown& s = shown_[h];
    switch (e.type) {
      case Expose:
        Copy(s, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
        break;
      case MapNotify:
        s.viewable = true;
        // The next presentation gives the foreground window the focus; a popup takes none.
        if (!s.popup) focused_ = nullptr;
        break;
      case UnmapNotify:
        s.viewable = false;
        break;
      case ConfigureNotify:
        Configured(h, s, e.xconfigure.width, e.xconfigure.height);
        break;
      case FocusIn:
        if (e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior &&
            !(GetWindowLong(h, GWL_EXSTYLE) & kExNoActivate) && GetForegroundWindow() != h) {
          focused_ = h;
          SetForegroundWindow(h);
        }
        break;
      case ClientMessage:
        if (e.xclient.message_type == wmProtocols_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_)
          PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case MotionNotify:
        // Only the latest position of a run of motions matters.
        while (XCheckTypedWindowEvent(dpy_, e.xany.window, MotionNotify, &e)) {
        }
        FeedMotion(e.xmotion.x_root, e.xmotion.y_root);
        break;
      case ButtonPress:
      case ButtonRelease:
        FeedButton(e.xbutton.button, e.type == ButtonPress, e.xbutton.x_root, e.xbutton.y_root,
                   e.xbutton.state);
        break;
      case KeyPress:
      case KeyRelease:
        Key(e.xkey, e.type == KeyPress);
        break;
    }
  }

  Display* dpy_;
  int wakeFd_;
  std::shared_ptr<Queue> queue_;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8_ = 0, motifHints_ = 0;
  std::map<HWND, Shown> shown_;
  HWND focused_ = nullptr;
  bool lost_ = false, told_ = false;
  std::unique_ptr<X11Clipboard> clipboard_;
  std::deque<XEvent> deferred_;
  std::function<void()> onLost_;
};

std::unique_ptr<X11Display> X11Display::Open(std::string* error) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    if (error) *error = "DISPLAY is not set";
    return nullptr;
  }
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    if (error) *error = std::string("cannot open display ") + name;
    return nullptr;
  }
  // The host's pictures go to the display as they are: 8 bits each of red, green and blue.
  Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
  if (DefaultDepth(dpy, DefaultScreen(dpy)) != 24 || v->c_class != TrueColor ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
    XCloseDisplay(dpy);
    if (error) *error = std::string("display ") + name + " is not 24-bit true colour";
    return nullptr;
  }
  int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    XCloseDisplay(dpy);
    if (error) *error = "cannot make an event descriptor";
    return nullptr;
  }
  XSetErrorHandler(&IgnoreXError);
  XSetIOErrorHandler(&NoteIOError);
  auto queue = CurrentQueue();
  auto impl = std::make_unique<Impl>(dpy, wake, queue);
#ifdef MARGINO_X11_IO_ERROR_EXIT
  XSetIOErrorExitHandler(dpy, &Impl::Gone, impl.get());
#endif
  {
    Lock lock(D().mutex);
    queue->source = impl.get();
    D().presenter = impl.get();
  }
  return std::unique_ptr<X11Display>(new X11Display(std::move(impl)));
}

X11Display::X11Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Display::~X11Display() = default;
bool X11Display::lost() const { return impl_->lost(); }
void X11Display::OnLost(std::function<void()> then) { impl_->OnLost(std::move(then)); }

}  // namespace host::win
