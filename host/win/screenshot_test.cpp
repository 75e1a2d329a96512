// The desktop image of a small window tree: toolbar, multi-line edit, tooltip and message box.
//
// The fonts are pinned to Liberation Sans from fonts-liberation2 (every face
// drawn here maps to it): the test runs only where fontconfig picks exactly
// those files. Set MARGINO_UPDATE_SCREENSHOTS=1 to
// write the expected image again (tools/refresh_screenshots.sh does that).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/win/clock.h"
#include "host/win/modal_service.h"
#include "host/win/painting.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/system.h"

// cairo after the platform headers: glib's TRUE and FALSE would shadow the platform's.
#include <cairo.h>
#undef TRUE
#undef FALSE

namespace {

// Each pinned face's file must equal this directory joined with its file name, so the same font
// found anywhere else makes the test skip rather than compare.
const char* kFontDir = "/usr/share/fonts/truetype/liberation2/";

// Without MARGINO_TEST_SOURCE_DIR the expected image is looked for under the working directory, so
// a run from elsewhere reports it as missing.
std::string SourcePath(const std::string& rel) {
  const char* root = std::getenv("MARGINO_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + rel;
}

// 16 x 16 pictures: a marker pen, a note, and a bar, in the toolbar's colours.
std::vector<std::uint32_t> Picture(std::uint32_t body, std::uint32_t tip, int kind) {
  // 256 values, row after row of 16; pixels outside a shape keep their zero.
  std::vector<std::uint32_t> px(256, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t& p = px[static_cast<std::size_t>(y * 16 + x)];
      // Kind 0 is a diagonal band where x + y runs from 12 to 18, with x and y at least 3; sums of
      // 17 and 18 take the tip value. For example, (8, 9) sums to 17 and gets tip, while (6, 7)
      // sums to 13 and gets body.
      if (kind == 0 && x + y >= 12 && x + y <= 18 && x > 2 && y > 2) p = x + y >= 17 ? tip : body;
      // Kind 1 is the square from 2 to 13 with a one-pixel outline in tip and the inside in body.
      if (kind == 1 && x >= 2 && x <= 13 && y >= 2 && y <= 13)
        p = (y == 2 || y == 13 || x == 2 || x == 13) ? tip : body;
      // Kind 2 spans x 1..14 and y 3..12; its first five columns (x 1..5) take tip.
      if (kind == 2 && x >= 1 && x <= 14 && y >= 3 && y <= 12) p = x <= 5 ? tip : body;
    }
  return px;
}

// The vectors come before the arrays because members are initialised in declaration order and the
// arrays point into them. A copy of Images would still point into the original, so the test keeps
// a single object in place. The icon ids match the toolbar's command ids.
struct Images {
  std::vector<std::uint32_t> pen = Picture(0xFFFFE000, 0xFF404040, 0);
  std::vector<std::uint32_t> note = Picture(0xFFFFFFA0, 0xFF806000, 1);
  std::vector<std::uint32_t> bar = Picture(0xFFFFFFFF, 0xFF2060C0, 2);
  IconImage images[3] = {{16, 16, pen.data()}, {16, 16, note.data()}, {16, 16, bar.data()}};
  IconResource table[3] = {{12366, &images[0], 1}, {12368, &images[1], 1}, {12370, &images[2], 1}};
};

// Counts pixels whose channels differ by more than `tolerance`; writes a
// diff image (differences in red over a faded copy) when there are any.
int ComparePng(const std::string& actual, const std::string& expected, const std::string& diff,
               int tolerance) {
  // If either file fails to load or their sizes differ, bad stays -1 and no diff is made.
  cairo_surface_t* a = cairo_image_surface_create_from_png(actual.c_str());
  cairo_surface_t* e = cairo_image_surface_create_from_png(expected.c_str());
  int bad = -1;
  if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_status(e) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(a) == cairo_image_surface_get_width(e) &&
      cairo_image_surface_get_height(a) == cairo_image_surface_get_height(e)) {
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    cairo_surface_t* d = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // The surfaces are flushed before their pixel memory is read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(e);
    bad = 0;
    for (int y = 0; y < h; ++y) {
      // Rows are reached through each surface's stride, which may be wider than the width times
      // four.
      auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                        y * cairo_image_surface_get_stride(a));
      auto* re = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(e) +
                                                        y * cairo_image_surface_get_stride(e));
      auto* rd = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(d) +
                                                  y * cairo_image_surface_get_stride(d));
      for (int x = 0; x < w; ++x) {
        int worst = 0;
        // Only the low three bytes, the colour channels, are compared, and the worst one decides.
        // Channels off by 10, 60 and 5 give 60, which counts against a tolerance of 48.
        for (int shift = 0; shift < 24; shift += 8)
          worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                                           static_cast<int>((re[x] >> shift) & 0xFF)));
        bool differs = worst > tolerance;
        bad += differs;
        // Fades the actual pixel's middle byte into 170..255: 0 gives 170 and 255 gives 85 + 170 =
        // 255, so the mask never cuts anything off.
        std::uint32_t grey = (((ra[x] >> 8) & 0xFF) / 3 + 170) & 0xFF;
        rd[x] = differs ? 0xFF0000 : (grey << 16 | grey << 8 | grey);
      }
    }
    // Cairo is told the pixels were written behind its back before it encodes them.
    cairo_surface_mark_dirty(d);
    // When every pixel matches, no diff file is written.
    if (bad) cairo_surface_write_to_png(d, diff.c_str());
    cairo_surface_destroy(d);
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(e);
  return bad;
}

// The faces the picture was drawn with; empty when they are all in place.
std::string UnpinnedFont() {
  struct Pinned {
    const char* face;
    bool bold, italic;
    const char* file;
  } pinned[] = {{"Arial", false, false, "LiberationSans-Regular.ttf"},
                {"MS Sans Serif", true, false, "LiberationSans-Bold.ttf"},
                {"Arial", true, false, "LiberationSans-Bold.ttf"}};
  // The first face whose file does not match ends the check, and its message becomes the reason
  // for the skip.
  for (auto& p : pinned) {
    std::string file = host::win::FontFileFor(p.face, p.bold, p.italic);
    if (file != std::string(kFontDir) + p.file)
      return std::string(p.face) + " is drawn from " + file + ", not " + p.file;
  }
  return {};
}

// The marker's three buttons, the first checked, labels from the module's strings.
HWND AddToolbar(HWND frame, HINSTANCE module, HIMAGELIST list, std::vector<HICON>& icons) {
  // Control id 1, 454 wide inside the 460-wide frame.
  HWND toolbar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 454, 40,
                                frame, HandleFromValue<HMENU>(1), nullptr, nullptr);
  SendMessage(toolbar, TB_SETIMAGELIST, 0, static_cast<LPARAM>(HandleValue(list)));
  // The button structure size is set before any button is inserted.
  SendMessage(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  struct Expected {
    int command;
    BYTE style;
  } specs[] = {{12366, TBSTYLE_CHECK}, {12368, TBSTYLE_CHECK}, {12370, TBSTYLE_DROPDOWN}};
  for (auto& s : specs) {
    // Resolves through the icon table registered for this module under the same command id.
    HICON icon = LoadImage(module, static_cast<UINT>(s.command), IMAGE_ICON, 16, 16, 0);
    icons.push_back(icon);
    // The image index comes from the image list. The label comes from string id 20000 + command,
    // so 12366 reads string 32366.
    TBBUTTON b{ImageList_AddIcon(list, icon),
               s.command,
               TBSTATE_ENABLED,
               s.style,
               {},
               0,
               SendMessage(toolbar, TB_ADDSTRING, HandleValue(module), 20000 + s.command)};
    // An index past the end appends, so the buttons keep the order of specs.
    SendMessage(toolbar, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&b));
  }
  // Checks the first button.
  SendMessage(toolbar, TB_CHECKBUTTON, 12366, TRUE);
  return toolbar;
}

void AddNoteEdit(HWND frame, HFONT font) {
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, "",
                             WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 10, 50, 300,
                             120, frame, HandleFromValue<HMENU>(2), nullptr, nullptr);
  SendMessage(edit, WM_SETFONT, HandleValue(font), 0);
  SetWindowText(edit,
                "A note on this passage:\r\nthe marker keeps its place when the page is reloaded.");
  // Insets the text inside the 300 x 120 edit.
  RECT fmt{8, 6, 290, 110};
  SendMessage(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
}

// A tooltip on the second button, shown by resting the pointer over it.
HWND ShowTooltipOnSecondButton(HWND frame, HWND toolbar) {
  HWND tip =
      CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                     0, 0, 0, frame, nullptr, nullptr, nullptr);
  TOOLINFO ti;
  // With TTF_SUBCLASS the tooltip sees the toolbar's mouse messages itself, so moving the pointer
  // is enough to trigger it.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = toolbar;
  // Takes the rectangle of command 12368, the second button.
  SendMessage(toolbar, TB_GETRECT, 12368, reinterpret_cast<LPARAM>(&ti.rect));
  char tipText[] = "Note pen";
  ti.lpszText = tipText;
  SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  POINT over{(ti.rect.left + ti.rect.right) / 2, (ti.rect.top + ti.rect.bottom) / 2};
  ClientToScreen(toolbar, &over);
  host::win::MoveMouseTo(over.x, over.y);
  // Pumping delivers the move; then the virtual clock moves 600 ms so that due timers fire. The
  // visibility check after the return depends on both steps.
  host::win::PumpMessages();
  host::win::AdvanceTimers(std::chrono::milliseconds(600));
  return tip;
}

// Writes the desktop while an error box stands over the frame.
bool ScreenshotUnderMessageBox(HWND frame, const std::string& path) {
  bool written = false;
  // The script answers the box with IDOK, which closes it once the observer has run.
  host::win::ScopedModalScript script;
  script->Reply(IDOK);
  // The observer is installed before the box is shown and writes the image while the box stands
  // over the frame.
  host::win::SetModalBoxObserver([&](HWND) { written = host::win::WriteDesktopPng(path); });
  MessageBox(frame, u"internal error 202: saving margino", u"Fehler", MB_OK | MB_ICONERROR);
  // Cleared so that later boxes do not overwrite the image.
  host::win::SetModalBoxObserver(nullptr);
  return written;
}

TEST(Screenshot, WindowTreeWithEditToolbarTooltipAndMessageBox) {
  // A mismatched font would change glyph pixels, so the test skips instead of failing.
  if (std::string why = UnpinnedFont(); !why.empty()) GTEST_SKIP() << why;
  // A fixed virtual clock makes timer-driven drawing repeat, and AdvanceTimers in the tooltip step
  // relies on it.
  host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 30));
  // Boxes are made windowed so the message box appears in the desktop image.
  host::win::InstallWindowedModalBoxes();

  // The value only keys the icon and string tables registered below.
  HINSTANCE module = HandleFromValue<HINSTANCE>(0x7B000);
  Images images;
  RegisterIconTable(module, images.table, 3);
  static const StringResource strings[] = {
      {32366, "|Textmarker||"}, {32368, "|Note||"}, {32370, "|Margino||"}};
  RegisterStringTable(module, strings, 3);

  WNDCLASS wc;
  wc.lpszClassName = "ScreenshotFrame";
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClass(&wc);
  HWND frame =
      CreateWindowEx(0, "ScreenshotFrame", "Margino test page", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                     60, 60, 460, 300, nullptr, nullptr, nullptr, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
  std::vector<HICON> icons;
  HWND toolbar = AddToolbar(frame, module, list, icons);
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  AddNoteEdit(frame, font);
  HWND tip = ShowTooltipOnSecondButton(frame, toolbar);
  ASSERT_TRUE(IsWindowVisible(tip));

  std::string actual = ::testing::TempDir() + "margino_screenshot.png";
  std::string expected = SourcePath("host/win/testdata/window_tree.png");
  std::string diff = ::testing::TempDir() + "margino_screenshot_diff.png";
  ASSERT_TRUE(ScreenshotUnderMessageBox(frame, actual));

  // In update mode the actual image replaces the expected one before the comparison, so that
  // comparison passes against itself.
  if (std::getenv("MARGINO_UPDATE_SCREENSHOTS")) {
    std::filesystem::create_directories(std::filesystem::path(expected).parent_path());
    std::filesystem::copy_file(actual, expected, std::filesystem::copy_options::overwrite_existing);
  }
  // Anti-aliased edges may differ a little between library versions.
  int bad = ComparePng(actual, expected, diff, 48);
  // A result of -1 means the expected image could not be loaded or its size differs.
  EXPECT_GE(bad, 0) << "no expected image at " << expected
                    << " or sizes differ; actual: " << actual;
  // Up to 200 pixels may differ beyond the tolerance.
  EXPECT_LE(bad, 200) << "pixels differ; actual " << actual << ", diff " << diff;

  // The frame goes first, before the icons, image list and font its children were given; the real
  // clock is restored last so later tests do not run on virtual time.
  DestroyWindow(frame);
  for (HICON i : icons) DestroyIcon(i);
  ImageList_Destroy(list);
  DeleteObject(ToGdiObj(font));
  UnregisterClass("ScreenshotFrame", nullptr);
  UnregisterStringTable(module);
  UnregisterIconTable(module);
  host::win::UseRealClock();
}

}  // namespace
