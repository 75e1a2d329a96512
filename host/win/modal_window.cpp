// Modal boxes as windows: the message box and the input box that the modal service presents.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/dialogs_internal.h"
#include "host/win/modal_service.h"
#include "host/win/painting.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "platform/modal.h"
#include "platform/text.h"

// cairo after the platform headers: glib's TRUE and FALSE would shadow the platform's.
#include <cairo.h>
#undef TRUE
#undef FALSE

namespace host::win {

namespace {

constexpr const char* kBoxClass = "MarginoModalBox";
constexpr int kEditId = 100;
constexpr int kTextWidth = 360;

struct BoxState {
  ModalBox box;
  std::u16string shown;  // the part of the text that fits on the screen
  RECT textRect{};       // where it shows, cut at its last whole line
  int result = 0;
  bool done = false;
  HFONT font = nullptr;
  HWND edit = nullptr;
  std::u16string text;  // the input box's answer
  WORD defId = IDOK;    // the first button, which Enter presses
};

ControlTable<BoxState>& Boxes() {
  static auto* t = new ControlTable<BoxState>;
  return *t;
}

thread_local ModalBoxObserver tObserver;
bool gInteractive = false;

// The icon of the box, drawn as the platform's four signs.
void DrawSign(HDC dc, const char* icon, int x, int y) {
  cairo_t* cr = CairoOf(dc);
  if (!cr || !*icon) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  std::string kind = icon;
  if (kind == "warning") {
    cairo_move_to(cr, x + 16, y + 1);
    cairo_line_to(cr, x + 31, y + 30);
    cairo_line_to(cr, x + 1, y + 30);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 0.85, 0);
  } else {
    cairo_arc(cr, x + 16, y + 16, 15, 0, 2 * M_PI);
    if (kind == "error")
      cairo_set_source_rgb(cr, 0.85, 0, 0);
    else
      cairo_set_source_rgb(cr, 0.1, 0.3, 0.85);
  }
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kind == "warning" ? RGB(0, 0, 0) : RGB(255, 255, 255));
  HFONT f = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, ToGdiObj(f));
  RECT r{x, y + (kind == "warning" ? 5 : 1), x + 32, y + 32};
  const char16_t* sign = kind == "error"      ? u"X"
                         : kind == "question" ? u"?"
                         : kind == "warning"  ? u"!"
                                              : u"i";
  DrawTextW(dc, sign, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(f));
}

LRESULT BoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto b = Boxes().Find(h);
  switch (msg) {
    case WM_NCDESTROY:
      Boxes().Remove(h);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (b) {
        const char* icon = b->box.kind == ModalKind::kMessageBox ? ModalIconName(b->box.type) : "";
        if (*icon) DrawSign(dc, icon, 12, 12);
        SelectObject(dc, ToGdiObj(b->font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT tr = b->textRect;
        DrawTextW(dc, b->shown, &tr, DT_WORDBREAK | DT_NOPREFIX);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case DM_GETDEFID:
      return b ? MAKELPARAM(b->defId, DC_HASDEFID) : 0;
    case WM_COMMAND:
      if (b && HIWORD(w) == BN_CLICKED && LOWORD(w) != kEditId) {
        // Escape in a box without Cancel: a lone OK closes it, Yes/No waits for an answer.
        if (LOWORD(w) == IDCANCEL && !GetDlgItem(h, IDCANCEL)) {
          if (GetDlgItem(h, IDNO)) return 0;
          w = MAKEWPARAM(IDOK, BN_CLICKED);
        }
        b->result = LOWORD(w);
        if (b->edit) b->text = GetWindowTextW(b->edit);
        b->done = true;
        DestroyWindow(h);
      }
      return 0;
    case WM_CLOSE:
      if (b) {
        b->result = (b->box.type & 0xF) == MB_YESNO ? IDNO
                    : (b->box.type & 0xF) == MB_OK && b->box.kind == ModalKind::kMessageBox
                        ? IDOK
                        : IDCANCEL;
        b->done = true;
      }
      DestroyWindow(h);
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

struct ButtonSpec {
  int id;
  const char* label;
};

std::vector<ButtonSpec> ButtonsOf(const ModalBox& box) {
  if (box.kind == ModalKind::kInputBox) return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  switch (box.type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
  }
  return {{IDOK, "OK"}};
}

// The start of the text that can show in `lines` lines of the box: each line
// takes at least one paragraph's start and holds at most one character a
// pixel, so a huge message is laid out only as far as it can be seen.
std::u16string ShownPart(std::u16string_view text, int lines) {
  std::size_t end = 0;
  while (end < text.size() && lines > 0) {
    std::size_t stop = std::min(text.find(u'\n', end), text.size());
    std::size_t room = static_cast<std::size_t>(lines) * kTextWidth;
    std::size_t take = std::min(stop - end, room);
    lines -= std::max<int>(1, static_cast<int>((take + kTextWidth - 1) / kTextWidth));
    end += take;
    if (end == stop && stop < text.size() && lines > 0) ++end;  // the line break
  }
  if (end > 0 && end < text.size() && (text[end - 1] & 0xFC00) == 0xD800) --end;
  return std::u16string(text.substr(0, end));
}

// The text's part and its laid-out size, no taller than the lines that fit
// the screen between the box's frame, margins and buttons.
struct MeasuredText {
  std::u16string shown;
  RECT rect{};
};

MeasuredText MeasureText(const ModalBox& box, HFONT font, int chrome) {
  HWND probe =
      CreateWindowEx(0, WC_STATIC, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(probe);
  SelectObject(dc, ToGdiObj(font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int lineH = std::max<int>(1, tm.tmHeight);
  int lines = std::max(1, (GetSystemMetrics(SM_CYSCREEN) - chrome) / lineH);
  MeasuredText m{ShownPart(box.text, lines), RECT{0, 0, kTextWidth, 0}};
  DrawTextW(dc, m.shown, &m.rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(probe, dc);
  DestroyWindow(probe);
  m.rect.right = std::min<LONG>(m.rect.right, kTextWidth);
  m.rect.bottom = std::min<LONG>(m.rect.bottom, lines * lineH);
  return m;
}

HWND CreateBox(const ModalBox& box) {
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  RECT inset = ClientInset(WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME);
  int below = box.kind == ModalKind::kInputBox ? 8 + 21 + 12 + 23 + 12 : 14 + 23 + 12;
  auto [shown, tr] = MeasureText(box, font, inset.top + inset.bottom + 14 + below);
  bool hasIcon = box.kind == ModalKind::kMessageBox && *ModalIconName(box.type);
  auto buttons = ButtonsOf(box);
  int textLeft = hasIcon ? 56 : 14;
  int clientW = std::max<int>(textLeft + tr.right + 14, static_cast<int>(buttons.size()) * 81 + 22);
  clientW = std::max(clientW, box.kind == ModalKind::kInputBox ? 300 : 120);
  int textH = std::max<int>(hasIcon ? 32 : 0, tr.bottom);
  int editTop = 14 + textH + 8;
  int buttonsTop = box.kind == ModalKind::kInputBox ? editTop + 21 + 12 : 14 + textH + 14;
  int clientH = buttonsTop + 23 + 12;
  int w = clientW + inset.left + inset.right, h = clientH + inset.top + inset.bottom;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (IsWindow(box.owner)) GetWindowRect(GetAncestor(box.owner, GA_ROOT), &area);
  int x = std::max<LONG>(0, area.left + (area.right - area.left - w) / 2);
  int y = std::max<LONG>(0, area.top + (area.bottom - area.top - h) / 2);
  HWND owner = IsWindow(box.owner) ? box.owner : nullptr;
  HWND hwnd = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kBoxClass,
                             WideToAnsi(box.caption), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w,
                             h, owner, nullptr, nullptr, nullptr);
  if (!hwnd) {
    DeleteObject(ToGdiObj(font));
    return nullptr;
  }
  auto state = Boxes().Create(hwnd);
  state->box = box;
  state->shown = std::move(shown);
  state->textRect =
      RECT{textLeft, 14, clientW - 14, 14 + std::max<LONG>(tr.bottom, hasIcon ? 32 : 0)};
  state->font = font;
  state->defId = static_cast<WORD>(buttons.front().id);
  if (box.kind == ModalKind::kInputBox) {
    state->edit =
        CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, WideToAnsi(box.preset),
                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 14, editTop,
                       clientW - 28, 21, hwnd, HandleFromValue<HMENU>(kEditId), nullptr, nullptr);
    SendMessage(state->edit, WM_SETFONT, HandleValue(font), 0);
  }
  int bx = (clientW - static_cast<int>(buttons.size()) * 81 + 6) / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    HWND b = CreateWindowEx(0, WC_BUTTON, buttons[i].label,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0),
                            bx + static_cast<int>(i) * 81, buttonsTop, 75, 23, hwnd,
                            HandleFromValue<HMENU>(static_cast<std::uintptr_t>(buttons[i].id)),
                            nullptr, nullptr);
    SendMessage(b, WM_SETFONT, HandleValue(font), 0);
  }
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(state->edit ? state->edit : GetDlgItem(hwnd, state->defId));
  // Typing replaces the proposed answer.
  if (state->edit) SendMessage(state->edit, EM_SETSEL, 0, -1);
  return hwnd;
}

int DefaultButton(const ModalBox& box) {
  if (box.kind == ModalKind::kInputBox) return IDCANCEL;
  switch (box.type & 0xF) {
    case MB_OKCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
  }
  return IDOK;
}

class WindowedPresenter : public ModalPresenter {
 public:
  ModalReply Present(const ModalBox& box, const std::optional<ModalReply>& scripted) override {
    HWND hwnd = CreateBox(box);
    if (!hwnd) return scripted ? *scripted : ModalReply{DefaultButton(box), box.preset};
    auto state = Boxes().Find(hwnd);
    HWND owner = IsWindow(box.owner) ? GetAncestor(box.owner, GA_ROOT) : nullptr;
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    ModalReply reply;
    if (scripted) {
      // Shown as answered: the input box holds the text confirmed.
      if (state->edit && scripted->button == IDOK) SetWindowTextW(state->edit, scripted->text);
      PaintAll();
      if (tObserver) tObserver(hwnd);
      reply = *scripted;
    } else if (gInteractive) {
      PaintAll();
      if (tObserver) tObserver(hwnd);
      MSG m;
      // As a dialog: Enter presses the default button, Escape cancels, Tab moves on.
      while (!state->done && GetMessage(&m, nullptr, 0, 0) > 0) {
        if (IsDialogMessage(hwnd, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      reply = ModalReply{state->done ? state->result : DefaultButton(box), box.preset};
      if (box.kind == ModalKind::kInputBox && reply.button == IDOK) reply.text = state->text;
    } else {
      // No script and nobody to ask: closed with its default, as a box
      // without a terminal is.
      PaintAll();
      if (tObserver) tObserver(hwnd);
      reply = ModalReply{DefaultButton(box), box.preset};
    }
    // The owner is enabled first, so that it is active again when the box goes.
    if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    if (state->font) DeleteObject(ToGdiObj(state->font));
    return reply;
  }
};

}  // namespace

ModalBoxObserver SetModalBoxObserver(ModalBoxObserver observer) {
  return std::exchange(tObserver, std::move(observer));
}

void SetInteractive(bool interactive) { gInteractive = interactive; }
bool IsInteractive() { return gInteractive; }

void RegisterModalBoxClass() {
  RegisterSystemClass(kBoxClass, CS_SAVEBITS, &BoxProc, HandleFromValue<HBRUSH>(COLOR_BTNFACE + 1),
                      LoadCursor(nullptr, IDC_ARROW));
}

namespace {
WindowedPresenter& ThePresenter() {
  static WindowedPresenter presenter;
  return presenter;
}
}  // namespace

void EnsureWindowedModalBoxes() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A person at a terminal without a display keeps answering there, and a
    // presenter installed by someone else stays.
    if (isatty(STDIN_FILENO) && !gInteractive) return;
    ModalPresenter* previous = SetModalPresenter(&ThePresenter());
    if (previous) SetModalPresenter(previous);
  });
}

void InstallWindowedModalBoxes() { SetModalPresenter(&ThePresenter()); }

}  // namespace host::win
