// CLIPBOARD shared with the other programs of the X display: owned while an edit field's copy
// holds it, asked of its owner for a paste.
#include "host/win/x11_clipboard.h"

#include <poll.h>

#include <climits>
#include <memory>

#include "host/text/utf.h"

// Xlib after our headers: its None, True and False would shadow the platform's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::win {

struct X11Clipboard::Atoms {
  Atom clipboard, targets, utf8, incr, property;
};

namespace {

// Text as ISO Latin-1, for programs that ask for STRING: other characters become "?".
std::string Latin1(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

std::u16string FromLatin1(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// The largest property one request can write, with room for the request's own fields.
std::size_t MaxPropertyBytes(Display* dpy) {
  long words = XExtendedMaxRequestSize(dpy);
  if (words == 0) words = XMaxRequestSize(dpy);
  return static_cast<std::size_t>(words) * 4 - 64;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* dpy, std::function<void(XEvent&)> other,
                           std::function<bool()> lost)
    : dpy_(dpy),
      atoms_(std::make_unique<Atoms>()),
      other_(std::move(other)),
      lost_(std::move(lost)),
      thread_(std::this_thread::get_id()) {
  const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "INCR", "MARGINO_CLIPBOARD"};
  Atom a[5];
  XInternAtoms(dpy_, const_cast<char**>(names), 5, False, a);
  *atoms_ = Atoms{a[0], a[1], a[2], a[3], a[4]};
  // Never mapped: it only owns the selection and receives what is converted for us.
  window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
  SetDesktopClipboard(this);
}

X11Clipboard::~X11Clipboard() {
  SetDesktopClipboard(nullptr);
  if (!lost_()) XDestroyWindow(dpy_, window_);
}

void X11Clipboard::Own(const std::u16string& text) {
  // The display belongs to its thread; fields of other threads keep the host's clipboard.
  if (std::this_thread::get_id() != thread_ || lost_()) return;
  text_ = text;
  XSetSelectionOwner(dpy_, atoms_->clipboard, window_, CurrentTime);
  owned_ = XGetSelectionOwner(dpy_, atoms_->clipboard) == window_;
}

bool X11Clipboard::Handle(XEvent& e) {
  if (e.type == SelectionClear && e.xselectionclear.window == window_) {
    if (e.xselectionclear.selection == atoms_->clipboard) owned_ = false;
    return true;
  }
  if (e.type != SelectionRequest || e.xselectionrequest.owner != window_) return false;
  const XSelectionRequestEvent& r = e.xselectionrequest;
  XEvent answer{};
  XSelectionEvent& n = answer.xselection;
  n.type = SelectionNotify;
  n.requestor = r.requestor, n.selection = r.selection, n.target = r.target, n.time = r.time;
  n.property = None;
  // Clients of the first protocol name no property: the target's name serves.
  Atom property = r.property != None ? r.property : r.target;
  if (owned_ && r.selection == atoms_->clipboard) {
    if (r.target == atoms_->targets) {
      Atom list[] = {atoms_->targets, atoms_->utf8, XA_STRING};
      XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), 3);
      n.property = property;
    } else if (r.target == atoms_->utf8 || r.target == XA_STRING) {
      std::string bytes = r.target == XA_STRING ? Latin1(text_) : host::text::Utf16ToUtf8(text_);
      // Larger than one request holds: refused rather than sent in pieces.
      if (bytes.size() <= MaxPropertyBytes(dpy_)) {
        XChangeProperty(dpy_, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
        n.property = property;
      }
    }
  }
  XSendEvent(dpy_, r.requestor, False, NoEventMask, &answer);
  XFlush(dpy_);
  return true;
}

bool X11Clipboard::Answered(XEvent& e) const {
  return e.type == SelectionNotify && e.xselection.requestor == window_ &&
         e.xselection.selection == atoms_->clipboard;
}

// Asks the owner for the text as `target` and waits for the answer, a bounded time, taking
// the display's other events meanwhile; nullopt when it is not given in that form.
std::optional<std::string> X11Clipboard::Convert(unsigned long target) {
  XDeleteProperty(dpy_, window_, atoms_->property);
  XConvertSelection(dpy_, atoms_->clipboard, target, atoms_->property, window_, CurrentTime);
  XFlush(dpy_);
  auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  while (!lost_()) {
    while (!lost_() && XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (Answered(e)) {
        if (e.xselection.property == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, window_, atoms_->property, 0, LONG_MAX / 4, True,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success)
          return std::nullopt;
        std::optional<std::string> text;
        // Text given in pieces (INCR) is more than an edit field holds.
        if (data && format == 8 && type == target)
          text = std::string(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return text;
      }
      if (!Handle(e)) other_(e);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
  return std::nullopt;
}

std::optional<std::u16string> X11Clipboard::Text() {
  if (std::this_thread::get_id() != thread_ || lost_()) return std::nullopt;
  if (owned_) return text_;
  if (XGetSelectionOwner(dpy_, atoms_->clipboard) == None) return std::u16string();
  if (auto utf8 = Convert(atoms_->utf8)) return host::text::Utf8ToUtf16(*utf8);
  if (auto latin1 = Convert(XA_STRING)) return FromLatin1(*latin1);
  return std::u16string();
}

}  // namespace host::win
