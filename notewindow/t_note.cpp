// The note window: its class, its parts, its layout and closing.
#include "notewindow/t_note.h"

#include <algorithm>

#include "bar/barutil.h"
#include "model/my_doc.h"
#include "model/notes_in_page.h"
#include "platform/text.h"
#include "resources/string_table.h"
#include "settings/message_boxes.h"

namespace {

constexpr std::int32_t kDockedLeft = 2;
constexpr DWORD kDockedStyle = WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP;
constexpr DWORD kFloatingStyle = WS_POPUP | WS_CLIPCHILDREN | WS_TABSTOP;
constexpr DWORD kEditStyle = WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL;
constexpr UINT kClassStyle =
    CS_DBLCLKS | CS_PARENTDC | CS_NOCLOSE | CS_SAVEBITS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
// kEditLimit caps what can be typed in the edit. kTakenText caps what takeText reads back.
constexpr std::size_t kEditLimit = 512;
constexpr std::size_t kTakenText = 1023;

// A character that is not a hex digit counts as 0 and raises no error. The caller must make sure
// at and at+1 are inside text; NoteColourFromText does so by requiring exactly 7 characters.
int HexPair(std::string_view text, std::size_t at) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  return digit(text[at]) * 16 + digit(text[at + 1]);
}

// The brush the class's registration paints with. It belongs to the
// registration, not to a window: windows that share the class close in any
// order, and the first one's own brush goes with it.
HBRUSH& ClassBrush() {
  static HBRUSH brush = nullptr;
  return brush;
}

}  // namespace

COLORREF NoteColourFromText(std::string_view text) {
  // Any other length yields CLR_INVALID; the first character is never read. Example: "#FFEE80"
  // gives RGB(255, 238, 128).
  if (text.size() != 7) return CLR_INVALID;
  return RGB(static_cast<BYTE>(HexPair(text, 1)), static_cast<BYTE>(HexPair(text, 3)),
             static_cast<BYTE>(HexPair(text, 5)));
}

COLORREF FrameColourOf(COLORREF c) {
  // The subtraction wraps in a byte, so components below 60 become high: 32 gives 228.
  auto less = [](BYTE v) { return static_cast<BYTE>(v - 60); };
  return RGB(less(GetRValue(c)), less(GetGValue(c)), less(GetBValue(c)));
}

// The window's own brush is created here and stays owned by the object until close or the
// destructor. dpiY is read from the screen and later sizes the title font.
TNote::TNote(std::int32_t number, aNote* annotation, HWND parent, bool docked, COLORREF colour,
             HFONT font, std::u16string noteText, std::u16string stampText)
    : stamp(std::move(stampText)),
      parentWindow(parent),
      noteFont(font),
      noteColour(colour),
      noteBrush(CreateSolidBrush(colour)),
      frameColour_(FrameColourOf(colour)),
      docked_(docked),
      number_(number),
      shownNote(annotation),
      editText_(std::move(noteText)) {
  HDC screen = GetDC(nullptr);
  dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

// The tooltips are popups owned by the note window, so they are destroyed here as well. The stub
// and GDI objects are freed only when close has not already cleared them.
TNote::~TNote() {
  // Freed by its owner without being closed (the model going): the window
  // must not outlive the object its procedure points at.
  if (IsWindow(window_)) DestroyWindow(window_);
  for (HWND tool : {closeTool, deleteTool, scrollTool})
    if (IsWindow(tool)) DestroyWindow(tool);
  if (stub) FreeWndProcStub(stub);
  if (noteBrush) DeleteObject(ToGdiObj(noteBrush));
  if (titleFont) DeleteObject(ToGdiObj(titleFont));
}

// The order matters: the class must exist before createWindows, and layout needs the windows. Only
// floating windows get button tooltips. Neither window takes the focus.
void TNote::open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // MulDiv converts 8 points to pixels: at 96 dpi, 8·96/72 = 10.67 rounds to 11. The negative
  // height asks for the character height.
  titleFont = CreateFont(-MulDiv(8, dpiY, 72), 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0, 0,
                         FF_SWISS, "Arial");
  registerClass();
  createWindows();
  layout(x, y, width, height);
  if (!docked_) addTooltips();
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  ShowWindow(edit_, SW_SHOWNOACTIVATE);
}

void TNote::registerClass() {
  HINSTANCE instance = ThisModule();
  // While windows of the class exist it cannot go, and theirs is used unchanged.
  if (UnregisterClass(kNoteWindowClass, instance) && ClassBrush()) {
    DeleteObject(ToGdiObj(ClassBrush()));
    ClassBrush() = nullptr;
  }
  WNDCLASS wc;
  if (GetClassInfo(instance, kNoteWindowClass, &wc)) return;
  HBRUSH brush = CreateSolidBrush(noteColour);
  wc = WNDCLASS{};
  wc.style = kClassStyle;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = brush;
  wc.lpszClassName = kNoteWindowClass;
  // On success the brush belongs to the registration through ClassBrush. On failure it is deleted
  // here and "Error 109" is shown.
  if (RegisterClass(&wc)) {
    ClassBrush() = brush;
  } else {
    DeleteObject(ToGdiObj(brush));
    ShowInfoBox(u"Error 109");
  }
}

void TNote::createWindows() {
  HINSTANCE instance = ThisModule();
  window_ = CreateWindowEx(WS_EX_TOOLWINDOW, kNoteWindowClass, "",
                           docked_ ? kDockedStyle : kFloatingStyle, 0, 0, 100, 100, parentWindow,
                           nullptr, instance, nullptr);
  // The window is created with the class's default procedure, then pointed at a stub that calls
  // windowProc on this object. The stub must outlive the window.
  stub = CreateWndProcStub(StubMethodOf<&TNote::windowProc>, this);
  SetWindowProc(window_, stub);
  edit_ = CreateWindowEx(0, WC_EDIT, "", kEditStyle, 0, 0, 100, 100, window_, nullptr, instance,
                         nullptr);
  // The edit shows editText_ converted to ANSI, in the note font, and accepts at most kEditLimit
  // characters.
  SetWindowText(edit_, WideToAnsi(editText_));
  SendMessage(edit_, WM_SETFONT, static_cast<WPARAM>(HandleValue(noteFont)), 0);
  SendMessage(edit_, EM_LIMITTEXT, kEditLimit, 0);
}

// w is the client width. Close sits at the right edge, delete left of it, and the scroll button at
// the fixed left corner.
RECT TNote::buttonRect(Button button, LONG w) const {
  switch (button) {
    case kCloseButton:
      return RECT{w - 15, 4, w - 3, 15};
    case kDeleteButton:
      return RECT{w - 29, 4, w - 17, 15};
    case kScrollButton:
      break;
  }
  return RECT{3, 4, 17, 15};
}

void TNote::addTooltips() {
  INITCOMMONCONTROLSEX icc;
  icc.dwICC = ICC_ALL_CLASSES;
  InitCommonControlsEx(&icc);
  RECT client;
  GetClientRect(window_, &client);
  HWND* tools[] = {&closeTool, &deleteTool, &scrollTool};
  const std::u16string* tips[] = {&closeTip, &deleteTip, &scrollTip};
  // Each tooltip's uId is its button id and its rect is that button's place for the current width.
  // layout later moves the close and delete rects when the width changes.
  for (int id = kCloseButton; id <= kScrollButton; ++id) {
    HWND tool = CreateWindowEx(
        WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ThisModule(), nullptr);
    SetWindowPos(tool, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::string text = WideToAnsi(*tips[id]);
    TOOLINFO ti;
    ti.cbSize = 44;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = window_;
    ti.uId = static_cast<UINT_PTR>(id);
    ti.rect = buttonRect(static_cast<Button>(id), client.right);
    ti.hinst = ThisModule();
    ti.lpszText = text.data();
    SendMessage(tool, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    *tools[id] = tool;
  }
}

// The model is compacted first, so the index counts only entries still present. The result is -1
// without a document or when the note is not in the list.
std::int32_t TNote::indexInModel() const {
  myDoc* doc = shownNote ? shownNote->doc : nullptr;
  if (!doc) return -1;
  doc->compact();
  auto& list = doc->annotations;
  auto at =
      std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == shownNote; });
  return at == list.end() ? -1 : static_cast<std::int32_t>(at - list.begin());
}

// Negative arguments keep the current value. A docked window re-measures its text each time and
// anchors its top there, then is pushed below the previous docked window. Example: a first window
// at a.top with height 200 puts a second, nearer text at a.top+204.
void TNote::layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  myDoc* doc = shownNote ? shownNote->doc : nullptr;
  if (docked_ && doc) {
    NoteRect measured;
    if (measureNote(*doc, number_, &measured)) {
      shownNote->pagePos = measured;
      anchorTop = measured.top;
    }
  }
  UINT flags = static_cast<UINT>(sizingFlag) | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  if (x < 0) {
    // Docked windows sit 2 pixels in from the bar's edge: the remembered left
    // may be the floating window's place in the browser window, outside the bar.
    x = docked_ ? kDockedLeft : shownNote ? shownNote->windowRect.left : 0;
    if (!docked_) flags |= SWP_NOMOVE;
  }
  // A docked window takes the bar's width minus 4 and keeps its current height; a floating one
  // keeps its size.
  if (width < 0 || height < 0) {
    if (docked_) {
      RECT parent, own;
      GetClientRect(parentWindow, &parent);
      GetClientRect(window_, &own);
      width = parent.right - 4;
      height = own.bottom;
    } else {
      flags |= SWP_NOSIZE;
    }
  }
  const std::int32_t index = docked_ ? indexInModel() : -1;
  if (docked_ && doc) {
    if (anchorTop != -1) y = anchorTop;
    // below is the previous window's bottom plus a 4-pixel gap. The window never goes above its
    // own anchor.
    if (NoteWindow* previous = doc->previousNoteWindow(index)) {
      aNote* above = doc->findByNumber(previous->number());
      if (above && above->windowRect.top != 0) {
        const std::int32_t below = above->windowRect.top + above->windowRect.height + 4;
        if (below > y) y = std::max(below, anchorTop);
      }
    }
  }
  SetWindowPos(window_, HWND_NOTOPMOST, x, y, width, height, flags);
  // The place is stored before cascading, because the next window's layout reads this note's
  // windowRect to find where to start.
  rememberPlace();
  if (docked_ && doc) layoutNext(index, y, height);

  RECT client;
  GetClientRect(window_, &client);
  const LONG w = client.right, h = client.bottom;
  // The floating edit leaves 17 pixels at the top for the title and buttons; both edits leave room
  // at the bottom.
  if (docked_)
    MoveWindow(edit_, 1, 1, w - 2, h - 15, FALSE);
  else
    MoveWindow(edit_, 1, 17, w - 2, h - 31, FALSE);
  RECT format{8, 6, w - 8, h};
  SendMessage(edit_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // Only the close and delete tooltips follow the right edge; the scroll button's rect does not
  // change with width.
  if (!docked_) {
    HWND tools[] = {closeTool, deleteTool};
    for (int id = kCloseButton; id <= kDeleteButton; ++id) {
      if (!tools[id]) continue;
      TOOLINFO ti;
      ti.cbSize = 44;
      ti.hwnd = window_;
      ti.uId = static_cast<UINT_PTR>(id);
      ti.rect = buttonRect(static_cast<Button>(id), w);
      SendMessage(tools[id], TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// If the next window would overlap this one's bottom plus 4, it is moved down to there. Otherwise
// it is laid out with x −10, so it returns to its own anchor at the docked left. This is how the
// lower note moves back up after the upper one is deleted.
void TNote::layoutNext(std::int32_t index, std::int32_t y, std::int32_t height) {
  myDoc* doc = shownNote->doc;
  NoteWindow* next = doc->nextNoteWindow(index);
  if (!next) return;
  aNote* nextNote = doc->findByNumber(next->number());
  if (!nextNote) return;
  if (y + height + 4 > nextNote->windowRect.top)
    next->layout(2, y + height + 4, -1, -1);
  else
    next->layout(-10, -1, -1, -1);
}

// The place is kept in parent coordinates. Width is remembered only for floating windows, since
// docked ones follow the bar's width.
void TNote::rememberPlace() {
  if (!shownNote || !IsWindow(parentWindow) || !IsWindow(window_)) return;
  POINT origin{0, 0};
  MapWindowPoints(window_, parentWindow, &origin, 1);
  RECT client;
  GetClientRect(window_, &client);
  NoteRect& place = shownNote->windowRect;
  place.left = origin.x;
  place.top = origin.y;
  if (!docked_) place.width = client.right;
  place.height = client.bottom;
}

// WM_GETTEXT copies at most size−1 characters plus a terminator and returns the count. The clamp
// keeps the resize between 0 and kTakenText.
void TNote::takeText() {
  if (!IsWindow(edit_)) return;
  std::string text(kTakenText + 1, '\0');
  const LRESULT got =
      SendMessage(edit_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, kTakenText)));
  editText_ = AnsiToWide(text);
}

// The text is taken before the edit is destroyed, and the place is remembered before the window
// goes. Handles are cleared so the destructor does not free them twice. release runs even when no
// window was open.
void TNote::close() {
  if (IsWindow(window_)) {
    takeText();
    if (!docked_) {
      HWND tools[] = {closeTool, deleteTool, scrollTool};
      for (int id = kCloseButton; id <= kScrollButton; ++id) {
        TOOLINFO ti;
        ti.cbSize = 44;
        ti.hwnd = window_;
        ti.uId = static_cast<UINT_PTR>(id);
        if (tools[id]) SendMessage(tools[id], TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
      }
    }
    rememberPlace();
    ShowWindow(window_, SW_HIDE);
    DestroyWindow(window_);
    for (HWND tool : {closeTool, deleteTool, scrollTool})
      if (IsWindow(tool)) DestroyWindow(tool);
    closeTool = deleteTool = scrollTool = nullptr;
    window_ = edit_ = nullptr;
    FreeWndProcStub(stub);
    stub = nullptr;
    DeleteObject(ToGdiObj(noteBrush));
    DeleteObject(ToGdiObj(titleFont));
    noteBrush = nullptr;
    titleFont = nullptr;
  }
  release();
}

// The note's text is copied back only when this object is its docked window or the document's
// popup, and only that owner is reset. The reset may free this object, so nothing should touch its
// members afterwards.
void TNote::release() {
  if (!shownNote) return;
  // Whichever owner holds this object frees it: a floating window closing
  // must not take the note's docked one with it.
  if (shownNote->barWindow.get() == this) {
    shownNote->noteText = editText_;
    shownNote->barWindow.reset();
  } else if (myDoc* doc = shownNote->doc; doc && doc->popup.get() == this) {
    shownNote->noteText = editText_;
    doc->popup.reset();
  }
}
