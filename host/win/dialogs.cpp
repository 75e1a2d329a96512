// Dialogs: the dialog class, creation from templates in dialog units and the modal loop.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/dialog_testing.h"
#include "host/win/dialogs_internal.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

namespace host::win {

namespace {

// Per-dialog state, made at WM_NCCREATE and dropped at WM_NCDESTROY. proc stays null until every
// control exists, so the dialog procedure never sees their creation. EndDialog writes result and
// ended, and the modal loop reads them. The dialog's destroyer deletes font. base starts at {4,
// 8}, which makes ToPixels map dialog units one to one onto pixels until MakeDialogFont replaces
// it.
struct DialogState {
  DLGPROC proc = nullptr;
  INT_PTR result = 0;
  bool ended = false;
  HFONT font = nullptr;
  SIZE base{4, 8};
  WORD defId = 0;
};

// Allocated once and never destroyed, so lookups from window procedures stay valid during static
// destruction at exit.
ControlTable<DialogState>& Dialogs() {
  static auto* t = new ControlTable<DialogState>;
  return *t;
}

// Templates per module, keyed by the module handle's value and the template number. The mutex
// guards the map against registration and lookup from several threads. The templates themselves
// are only pointed to.
struct DialogTables {
  std::mutex mutex;
  std::map<std::pair<std::uintptr_t, UINT>, const DialogTemplate*> templates;
};
DialogTables& Tables() {
  static auto* t = new DialogTables;
  return *t;
}

// Each thread has its own driver, so a modal loop only ever calls the driver set on the thread
// that runs it.
thread_local DialogDriver tDriver;

bool IsCtlColor(UINT msg) { return msg >= 0x0132 && msg <= 0x0138; }

// A zero id means there is no default button and gives a null window.
HWND DefaultButton(HWND dialog, WORD id) { return id ? GetDlgItem(dialog, id) : nullptr; }

// Moves the default frame: the old default button becomes a plain one.
void SetDefaultId(HWND dialog, DialogState& s, WORD id) {
  // Visits the old and the new default and restyles each push button by whether its id equals the
  // new one. Example: with defId 1 and id 2, button 1 becomes BS_PUSHBUTTON and button 2
  // BS_DEFPUSHBUTTON. With id 0 only the old one is found and made plain. Check boxes and other
  // non-push buttons keep their style.
  for (HWND b : {DefaultButton(dialog, s.defId), DefaultButton(dialog, id)}) {
    if (!b || GetClassName(b) != "BUTTON") continue;
    DWORD style = static_cast<DWORD>(GetWindowLong(b, GWL_STYLE));
    DWORD type = style & BS_TYPEMASK;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
    DWORD want = GetDlgCtrlID(b) == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    SetWindowLong(b, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | want));
    // Repaints the button so the changed frame shows.
    InvalidateRect(b, nullptr, TRUE);
  }
  s.defId = id;
}

// What the dialog does with a message its procedure left alone.
LRESULT DefaultHandling(HWND h, DialogState* s, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CLOSE:
      // Closing is cancelling, as the title bar's close button and Escape are.
      SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
      return 0;
    case WM_GETFONT:
      // Without state there is no font to answer with.
      return s ? static_cast<LRESULT>(HandleValue(s->font)) : 0;
    case DM_GETDEFID:
      // The id goes in the low word and DC_HASDEFID in the high word; zero means no default
      // button.
      return s && s->defId ? MAKELPARAM(s->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (s) SetDefaultId(h, *s, static_cast<WORD>(w));
      // Answers TRUE even when there is no state to update.
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // w carries the control's device context. Its background is set to the button face colour,
      // and that colour's system brush is returned for painting.
      SetBkColor(HandleFromValue<HDC>(w), GetSysColor(COLOR_BTNFACE));
      return static_cast<LRESULT>(HandleValue(GetSysColorBrush(COLOR_BTNFACE)));
  }
  return DefWindowProc(h, msg, w, l);
}

// What the dialog paints shows through its group boxes: they are painted
// again after it.
void RefreshSeeThroughChildren(HWND h) {
  RECT update;
  // Reads the pending update area without erasing it; with none pending there is nothing to redo.
  // This runs before the dialog's own paint is dispatched.
  if (!GetUpdateRect(h, &update, FALSE)) return;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetClassName(c) != "BUTTON" ||
        (static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)) & BS_TYPEMASK) != BS_GROUPBOX)
      continue;
    RECT r;
    GetWindowRect(c, &r);
    // Window rectangles are in screen coordinates; mapping both corners brings them into dialog
    // client coordinates to compare with the update rectangle.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
    // The comparisons are strict, so a group box that only touches the update rectangle's edge is
    // left alone.
    if (r.left < update.right && update.left < r.right && r.top < update.bottom &&
        update.top < r.bottom)
      InvalidateRect(c, nullptr, FALSE);
  }
}

LRESULT DialogClassProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Dialogs();
  // Creating the state before Find lets WM_NCCREATE itself find its state.
  if (msg == WM_NCCREATE) table.Create(h);
  auto s = table.Find(h);
  // The state is removed first, and the procedure never sees WM_NCDESTROY.
  if (msg == WM_NCDESTROY) {
    table.Remove(h);
    return 0;
  }
  if (msg == WM_PAINT) RefreshSeeThroughChildren(h);
  if (s && s->proc) {
    // A zero answer falls through to DefaultHandling. Other answers become TRUE except in the
    // cases below.
    LRESULT handled = CallWindowProc(s->proc, h, msg, w, l);
    // These answer their value directly rather than through "handled".
    if (msg == WM_INITDIALOG || (IsCtlColor(msg) && handled)) return handled;
    if (handled) return TRUE;
  }
  return DefaultHandling(h, s.get(), msg, w, l);
}

// The dialog's font and its base units: the average width of the alphabet
// and the character height, as the platform measures them.
HFONT MakeDialogFont(const DialogTemplate& t, SIZE* base) {
  // A point size of 0 falls back to 8. The negative height asks for that character height in
  // pixels at 96 per inch: 10 points gives -MulDiv(10, 96, 72) = -13.
  HFONT font =
      CreateFont(-MulDiv(t.pointSize ? t.pointSize : 8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0,
                 0, 0, 0, t.fontFace && *t.fontFace ? t.fontFace : "MS Sans Serif");
  // A memory device context measures the font without any window. The old object is selected back
  // before the context is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SIZE alphabet;
  GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &alphabet);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The horizontal unit is half the average letter width, rounded. An alphabet 312 pixels wide
  // averages 12, giving (12 + 1) / 2 = 6. Both units are at least 1, so later MulDiv scaling never
  // collapses to zero.
  base->cx = std::max<LONG>(1, (alphabet.cx / 26 + 1) / 2);
  base->cy = std::max<LONG>(1, tm.tmHeight);
  return font;
}

// Horizontal units are quarters of base.cx and vertical ones eighths of base.cy. Right and bottom
// come from x + cx and y + cy rather than from the size, so adjacent controls share edges. With
// base {6, 16}, x 25 gives MulDiv(25, 6, 4) = 38 after rounding.
RECT ToPixels(SIZE base, int x, int y, int cx, int cy) {
  return RECT{MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(x + cx, base.cx, 4),
              MulDiv(y + cy, base.cy, 8)};
}

// Where the dialog's window goes: centred on the mouse or the screen, or at
// the template's place; always inside the screen.
POINT PlaceDialog(const DialogTemplate& t, SIZE base, SIZE outer) {
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Zero sizes turn the template's position into a single point.
  RECT r = ToPixels(base, t.x, t.y, 0, 0);
  POINT p{r.left, r.top};
  // DS_CENTERMOUSE is tested first, so it wins when both centring styles are set.
  if (t.style & DS_CENTERMOUSE) {
    POINT mouse;
    GetCursorPos(&mouse);
    p = {mouse.x - outer.cx / 2, mouse.y - outer.cy / 2};
  } else if (t.style & DS_CENTER) {
    p = {(screenW - outer.cx) / 2, (screenH - outer.cy) / 2};
  }
  // Clamping keeps the whole window on screen; a window larger than the screen is pinned to 0.
  // Example: screen 800 wide, window 300, mouse at 750: p.x 600 becomes 500.
  p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(0, screenW - outer.cx));
  p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(0, screenH - outer.cy));
  return p;
}

// Makes the controls in template order; false when one cannot be made.
bool CreateItems(HWND dialog, const DialogTemplate& t, DialogState& s) {
  for (std::size_t i = 0; i < t.itemCount; ++i) {
    const DialogItemTemplate& item = t.items[i];
    RECT r = ToPixels(s.base, item.x, item.y, item.cx, item.cy);
    // Every item is forced to WS_CHILD. The item id travels as the menu handle, which is how a
    // child window gets its control id.
    HWND c =
        CreateWindowEx(item.exStyle, item.className, item.text ? item.text : "",
                       item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       dialog, HandleFromValue<HMENU>(item.id), nullptr, nullptr);
    // Controls already made stay children of the dialog and go when the caller destroys it.
    if (!c) return false;
    SendMessage(c, WM_SETFONT, HandleValue(s.font), FALSE);
    // The last default push button in template order becomes defId; its style is taken as written,
    // not passed through SetDefaultId.
    if (GetClassName(c) == "BUTTON" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      s.defId = item.id;
  }
  return true;
}

HWND CreateDialogWindow(HINSTANCE module, const DialogTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param) {
  SIZE base;
  HFONT font = MakeDialogFont(t, &base);
  // The template's modal frame and context help styles become their extended styles, and
  // WS_EX_CONTROLPARENT is always added.
  DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) |
                  ((t.style & DS_CONTEXTHELP) ? WS_EX_CONTEXTHELP : 0) | WS_EX_CONTROLPARENT;
  // WS_VISIBLE is removed so the dialog appears only after WM_INITDIALOG, and not at all if it
  // ended there.
  DWORD style = t.style & ~WS_VISIBLE;
  RECT client = ToPixels(base, 0, 0, t.cx, t.cy);
  RECT inset = ClientInset(style, exStyle);
  // Client pixels plus the frame insets the styles imply; PlaceDialog needs this outer size to
  // centre and clamp.
  SIZE outer{client.right + inset.left + inset.right, client.bottom + inset.top + inset.bottom};
  POINT at = PlaceDialog(t, base, outer);
  // The dialog is owned by the owner's top-level window, even when a child control is passed as
  // owner.
  HWND root = IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND h = CreateWindowEx(exStyle, kDialogClass, t.caption ? t.caption : "", style, at.x, at.y,
                          outer.cx, outer.cy, root, nullptr, module, nullptr);
  if (!h) {
    DeleteObject(ToGdiObj(font));
    return nullptr;
  }
  // WM_NCCREATE made the state during CreateWindowEx, so Find succeeds here.
  auto s = Dialogs().Find(h);
  s->font = font;
  s->base = base;
  if (!CreateItems(h, t, *s)) {
    DestroyWindow(h);
    DeleteObject(ToGdiObj(font));
    return nullptr;
  }
  // The procedure is attached only after every control exists, so the dialog's WM_SETFONT and then
  // WM_INITDIALOG are its first messages.
  s->proc = proc;
  SendMessage(h, WM_SETFONT, HandleValue(font), FALSE);
  HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
  // The first tab stop goes in w. A nonzero answer moves the focus there, unless there is no stop
  // or it has been destroyed.
  if (SendMessage(h, WM_INITDIALOG, HandleValue(first), param) && first && IsWindow(first))
    SetFocus(first);
  return h;
}

// Runs until EndDialog. A driver (tests, sessions) acts whenever the queue is
// empty; with none left and nobody at the desktop the dialog is cancelled, as
// a menu without a driver closes.
void RunModalLoop(HWND h, DialogState& s) {
  // With no driver set, the loop starts as if the driver were already done.
  bool driverDone = !tDriver;
  while (!s.ended && IsWindow(h)) {
    MSG m;
    // Queued messages always come first; the driver and the cancel path run only when the queue is
    // empty.
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // WM_QUIT is posted again so the enclosing loop also sees it. ended stays false, and the
        // caller answers IDCANCEL.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      // IsDialogMessage does the dialog keyboard work (tab, mnemonics, Enter, Escape) before
      // normal dispatch.
      if (!IsDialogMessage(h, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      continue;
    }
    if (!driverDone) {
      // Painting first lets the driver find what is on screen. A false answer from the driver ends
      // its turns for good.
      PaintAll();
      driverDone = !tDriver(h);
      continue;
    }
    if (IsInteractive()) {
      WaitMessage();
      continue;
    }
    // Nobody can answer, so the dialog is recorded and closed, which DefaultHandling turns into an
    // IDCANCEL command.
    NoteUnexpectedDialog(h);
    SendMessage(h, WM_CLOSE, 0, 0);
    // If the procedure did not end the dialog on that command, it is ended here as cancelled so
    // the loop stops.
    if (!s.ended) {
      s.result = IDCANCEL;
      s.ended = true;
    }
  }
}

}  // namespace

void RegisterDialogClass() {
  // The background brush COLOR_BTNFACE + 1 follows the platform rule that a system colour index
  // plus one names that colour's brush.
  RegisterSystemClass(kDialogClass, CS_DBLCLKS | CS_SAVEBITS, &DialogClassProc,
                      HandleFromValue<HBRUSH>(COLOR_BTNFACE + 1), LoadCursor(nullptr, IDC_ARROW));
}

DialogDriver SetDialogDriver(DialogDriver driver) {
  // Returns the thread's previous driver so the caller can put it back, as the tests do.
  return std::exchange(tDriver, std::move(driver));
}

SIZE DialogBaseUnits(HWND dialog) {
  auto s = Dialogs().Find(dialog);
  // A window that is not a dialog gives {0, 0}.
  return s ? s->base : SIZE{0, 0};
}

}  // namespace host::win

using namespace host::win;

void RegisterDialogTable(HINSTANCE module, const DialogResource* table, std::size_t count) {
  auto& t = Tables();
  std::lock_guard lock(t.mutex);
  // A later entry with the same module and number replaces the earlier one. Only pointers are
  // stored, so templates must live until the module is unregistered.
  for (std::size_t i = 0; i < count; ++i)
    t.templates[{HandleValue(module), table[i].id}] = table[i].dialog;
}

void UnregisterDialogTable(HINSTANCE module) {
  auto& t = Tables();
  std::lock_guard lock(t.mutex);
  // Drops every template of that module, whatever its number.
  std::erase_if(t.templates, [&](const auto& e) { return e.first.first == HandleValue(module); });
}

INT_PTR DialogBoxParam(HINSTANCE module, UINT templateId, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* dialog = nullptr;
  {
    auto& t = Tables();
    std::lock_guard lock(t.mutex);
    auto it = t.templates.find({HandleValue(module), templateId});
    if (it != t.templates.end()) dialog = it->second;
  }
  if (!dialog) {
    // An unknown module or number fails with -1 and an error code.
    SetLastError(ERROR_INVALID_PARAMETER_WIN);
    return -1;
  }
  return DialogBoxIndirectParam(module, dialog, owner, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE module, const DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM param) {
  // A null template fails with -1 but sets no error code.
  if (!dialog) return -1;
  HWND root = IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  // The owner is disabled only if it was enabled, so it is re-enabled only in that case.
  bool ownerEnabled = root && IsWindowEnabled(root);
  if (ownerEnabled) EnableWindow(root, FALSE);
  HWND h = CreateDialogWindow(module, *dialog, owner, proc, param);
  // -1 stays the answer when the window cannot be made.
  INT_PTR result = -1;
  if (h) {
    auto s = Dialogs().Find(h);
    // A dialog ended during WM_INITDIALOG is never shown.
    if (!s->ended) ShowWindow(h, SW_SHOW);
    RunModalLoop(h, *s);
    // Leaving the loop without EndDialog, through WM_QUIT or a destroyed window, counts as
    // cancelled.
    result = s->ended ? s->result : IDCANCEL;
  }
  // The owner is enabled first, so that it is active again when the dialog goes.
  if (ownerEnabled && IsWindow(root)) EnableWindow(root, TRUE);
  if (h && IsWindow(h)) {
    // The font is read before DestroyWindow, because WM_NCDESTROY removes the state that holds it.
    HFONT font = Dialogs().Find(h)->font;
    DestroyWindow(h);
    DeleteObject(ToGdiObj(font));
  }
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto s = Dialogs().Find(dialog);
  if (!s) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only recorded here; the modal loop sees ended on its next turn and stops.
  s->result = result;
  s->ended = true;
  // The loop may be waiting for a message.
  PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  auto s = Dialogs().Find(dialog);
  // A null rectangle or a non-dialog fails and leaves the rectangle as it was. Otherwise it is
  // converted as position and size: {2, 4, 6, 12} with base {6, 16} becomes {3, 8, 9, 24}.
  if (!s || !rect) return FALSE;
  *rect =
      ToPixels(s->base, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}
