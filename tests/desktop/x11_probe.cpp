// Looks at and works an X display from outside the browser, as a person's desktop would:
//   x11_probe grab WINDOW|root PNG              the window's pixels as the X server has them
//   x11_probe close WINDOW                      the window manager's close request
//   (WM_DELETE_WINDOW) x11_probe count PNG RRGGBB                  how many pixels have this colour
//   x11_probe pixel PNG X Y                     one pixel's colour
//   x11_probe compare A.png B.png X Y W H [BX BY]
//                                               differing pixels of a region, found in B at
//                                               BX,BY (default X,Y); exit 1 when any
//   x11_probe xwd2png XWD PNG                   a window dump of xwd (32 bits a pixel) as PNG
//   x11_probe popups                            shown override-redirect windows: ID X Y W H a line
//   x11_probe wm W H                            a window manager that gives every window it
//                                               manages W x H and refuses any other size;
//                                               says "ready" once it manages the screen
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Display* Connect() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_probe: cannot open display\n");
    std::exit(2);
  }
  return d;
}

Window WindowArg(Display* d, const std::string& a) {
  return a == "root" ? DefaultRootWindow(d) : static_cast<Window>(std::stoul(a, nullptr, 0));
}

int Grab(const std::string& window, const std::string& png) {
  Display* d = Connect();
  Window w = WindowArg(d, window);
  XWindowAttributes at;
  if (!XGetWindowAttributes(d, w, &at)) return 2;
  XImage* img = XGetImage(d, w, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
  if (!img) return 2;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, at.width, at.height);
  auto* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < at.height; ++y)
    for (int x = 0; x < at.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      auto r = (p & img->red_mask) >> __builtin_ctzl(img->red_mask);
      auto g = (p & img->green_mask) >> __builtin_ctzl(img->green_mask);
      auto b = (p & img->blue_mask) >> __builtin_ctzl(img->blue_mask);
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
          static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
    }
  cairo_surface_mark_dirty(s);
  XDestroyImage(img);
  XCloseDisplay(d);
  bool ok = cairo_surface_write_to_png(s, png.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok ? 0 : 2;
}

int Close(const std::string& window) {
  Display* d = Connect();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = WindowArg(d, window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}

cairo_surface_t* Load(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "x11_probe: cannot read %s\n", png.c_str());
    std::exit(2);
  }
  return s;
}

std::uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  auto* data = cairo_image_surface_get_data(s);
  return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] &
         0xFFFFFF;
}

int Count(const std::string& png, const std::string& hex) {
  cairo_surface_t* s = Load(png);
  std::uint32_t want = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  long n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) n += Pixel(s, x, y) == want;
  cairo_surface_destroy(s);
  std::printf("%ld\n", n);
  return 0;
}

int PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = Load(png);
  bool inside = x >= 0 && y >= 0 && x < cairo_image_surface_get_width(s) &&
                y < cairo_image_surface_get_height(s);
  if (inside) std::printf("%06X\n", Pixel(s, x, y));
  cairo_surface_destroy(s);
  return inside ? 0 : 1;
}

int Compare(char** a, bool offset) {
  cairo_surface_t* x = Load(a[0]);
  cairo_surface_t* y = Load(a[1]);
  int left = std::atoi(a[2]), top = std::atoi(a[3]), w = std::atoi(a[4]), h = std::atoi(a[5]);
  int dx = offset ? std::atoi(a[6]) - left : 0, dy = offset ? std::atoi(a[7]) - top : 0;
  long differing = 0, outside = 0;
  for (int j = top; j < top + h; ++j)
    for (int i = left; i < left + w; ++i) {
      int bi = i + dx, bj = j + dy;
      if (i >= cairo_image_surface_get_width(x) || j >= cairo_image_surface_get_height(x) ||
          bi < 0 || bj < 0 || bi >= cairo_image_surface_get_width(y) ||
          bj >= cairo_image_surface_get_height(y)) {
        ++outside;
        continue;
      }
      differing += Pixel(x, i, j) != Pixel(y, bi, bj);
    }
  cairo_surface_destroy(x);
  cairo_surface_destroy(y);
  std::printf("%ld differing, %ld outside\n", differing, outside);
  return differing == 0 && outside == 0 ? 0 : 1;
}

// xwd's file: a header of big-endian 32-bit fields, the window's name, the colour map, then
// the pixels.
int XwdToPng(const std::string& xwd, const std::string& png) {
  FILE* f = std::fopen(xwd.c_str(), "rb");
  if (!f) return 2;
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  auto field = [&](int i) -> std::uint32_t {
    if (bytes.size() < static_cast<std::size_t>(i + 1) * 4) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  };
  std::uint32_t header = field(0), format = field(2), width = field(4), height = field(5),
                order = field(7), bpp = field(11), stride = field(12), colours = field(19);
  std::size_t data = header + static_cast<std::size_t>(colours) * 12;
  if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 16384 || height > 16384 ||
      bytes.size() < data + static_cast<std::size_t>(stride) * height) {
    std::fprintf(stderr, "x11_probe: %s is not a 32-bit ZPixmap dump\n", xwd.c_str());
    return 2;
  }
  int w = static_cast<int>(width), h = static_cast<int>(height);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  auto* out = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + data +
                      static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
      std::uint32_t v = order == 0
                            ? (p[3] << 24) | (p[2] << 16) | (p[1] << 8) | p[0]
                            : (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      reinterpret_cast<std::uint32_t*>(out + y * cairo_image_surface_get_stride(s))[x] =
          v & 0xFFFFFF;
    }
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, png.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok ? 0 : 2;
}

// Popups are shown without the window manager: menus and tooltips.
int Popups() {
  Display* d = Connect();
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes at;
    if (XGetWindowAttributes(d, children[i], &at) && at.override_redirect &&
        at.map_state == IsViewable)
      std::printf("0x%lx %d %d %d %d\n", children[i], at.x, at.y, at.width, at.height);
  }
  if (children) XFree(children);
  XCloseDisplay(d);
  return 0;
}

// What a tiling window manager does: the size is its own, whatever the window asks.
int FixedSizeManager(int width, int height) {
  Display* d = Connect();
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapRequest) {
      XResizeWindow(d, e.xmaprequest.window, width, height);
      XMapWindow(d, e.xmaprequest.window);
    } else if (e.type == ConfigureRequest) {
      const XConfigureRequestEvent& r = e.xconfigurerequest;
      XWindowChanges c{};
      c.x = r.x, c.y = r.y, c.width = width, c.height = height;
      XConfigureWindow(d, r.window, (r.value_mask & (CWX | CWY)) | CWWidth | CWHeight, &c);
      // A request refused is answered with the window's geometry as it stays.
      XWindowAttributes at;
      if (XGetWindowAttributes(d, r.window, &at)) {
        XEvent n{};
        n.xconfigure.type = ConfigureNotify;
        n.xconfigure.event = n.xconfigure.window = r.window;
        n.xconfigure.x = at.x, n.xconfigure.y = at.y;
        n.xconfigure.width = at.width, n.xconfigure.height = at.height;
        XSendEvent(d, r.window, False, StructureNotifyMask, &n);
      }
    }
    XFlush(d);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "grab" && argc == 4) return Grab(argv[2], argv[3]);
  if (cmd == "close" && argc == 3) return Close(argv[2]);
  if (cmd == "count" && argc == 4) return Count(argv[2], argv[3]);
  if (cmd == "pixel" && argc == 5) return PixelAt(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "compare" && (argc == 8 || argc == 10)) return Compare(argv + 2, argc == 10);
  if (cmd == "xwd2png" && argc == 4) return XwdToPng(argv[2], argv[3]);
  if (cmd == "popups" && argc == 2) return Popups();
  if (cmd == "wm" && argc == 4) return FixedSizeManager(std::atoi(argv[2]), std::atoi(argv[3]));
  std::fprintf(stderr, "usage: x11_probe grab|close|count|pixel|compare|popups|wm|xwd2png ...\n");
  return 2;
}
