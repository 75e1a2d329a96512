// The toolbar control: buttons, strings, image lists and notifications.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/toolbar_state.h"
#include "host/win/window_system.h"
#include "platform/system.h"
#include "platform/text.h"

namespace host::win {

// Notifications go to the notify window, the creating parent unless TB_SETPARENT changed it, not
// to GetParent; with that window gone the answer is 0.
LRESULT NotifyToolbarOwner(HWND h, Toolbar& t, int code, int item, const TBBUTTON* button,
                           RECT rect) {
  NMTOOLBAR nm;
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  nm.hdr.code = code;
  nm.iItem = item;
  if (button) nm.tbButton = *button;
  nm.rcButton = rect;
  HWND to = t.notify;
  if (!IsWindow(to)) return 0;
  return SendMessage(to, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Separators are skipped even when their idCommand matches; with repeated commands the first
// button wins.
int IndexOf(const Toolbar& t, int command) {
  for (std::size_t i = 0; i < t.buttons.size(); ++i)
    if (t.buttons[i].idCommand == command && !(t.buttons[i].fsStyle & TBSTYLE_SEP))
      return static_cast<int>(i);
  return -1;
}

// The owner hears TBN_DELETINGBUTTON with a copy before removal; afterwards the first button with
// the same command, style and image is removed, and pressed is cleared because indices shift.
bool DeleteButton(HWND h, Toolbar& t, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= t.buttons.size()) return false;
  TBBUTTON b = t.buttons[static_cast<std::size_t>(index)];
  NotifyToolbarOwner(h, t, TBN_DELETINGBUTTON, b.idCommand, &b);
  // The notification may have changed the toolbar: find the button again.
  auto it = std::find_if(t.buttons.begin(), t.buttons.end(), [&](const TBBUTTON& x) {
    return x.idCommand == b.idCommand && x.fsStyle == b.fsStyle && x.iBitmap == b.iBitmap;
  });
  if (it == t.buttons.end()) return false;
  t.buttons.erase(it);
  t.pressed = -1;
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

namespace {

ControlTable<Toolbar>& Toolbars() {
  static auto* t = new ControlTable<Toolbar>;
  return *t;
}

// The width of a separator, and the extra width a drop-down button gets for its arrow.
constexpr int kSeparatorWidth = 8, kDropArrow = 11;

// A 14-pixel label line is reserved for every button as soon as any button has a valid string
// index.
int TextHeight(const Toolbar& t) {
  bool any = std::any_of(t.buttons.begin(), t.buttons.end(), [&](const TBBUTTON& b) {
    return b.iString >= 0 && static_cast<std::size_t>(b.iString) < t.strings.size();
  });
  return any ? 14 : 0;
}

// A button's height: the button size, or the bitmap, its margin and a label line.
LONG ButtonHeight(const Toolbar& t) {
  // With a 16-high bitmap and labels, the height is the larger of buttonSize.cy and 16 + 7 + 14 =
  // 37.
  return std::max<LONG>(t.buttonSize.cy, t.bitmapSize.cy + 7 + TextHeight(t));
}

const std::u16string* LabelOf(const Toolbar& t, const TBBUTTON& b) {
  if (b.iString < 0 || static_cast<std::size_t>(b.iString) >= t.strings.size()) return nullptr;
  return &t.strings[static_cast<std::size_t>(b.iString)];
}

// The rectangles of the buttons, left to right; hidden buttons are empty.
std::vector<RECT> Rects(HWND h, const Toolbar& t) {
  std::vector<RECT> out;
  HDC dc = GetDC(h);
  int x = 0;
  int height = ButtonHeight(t);
  for (auto& b : t.buttons) {
    if (b.fsState & TBSTATE_HIDDEN) {
      // A hidden button gets a zero-width rectangle at the current x, so indices still match
      // buttons while nothing is hit or painted there.
      out.push_back(RECT{x, 0, x, 0});
      continue;
    }
    int w;
    if (b.fsStyle & TBSTYLE_SEP) {
      w = kSeparatorWidth;
    } else {
      // A 16-wide bitmap, a 30-wide label and buttonSize.cx 24 give max(24, 23) = 24, then max(24,
      // 38) = 38, and a drop-down adds 11 for 49.
      w = std::max<int>(t.buttonSize.cx, t.bitmapSize.cx + 7);
      if (const std::u16string* label = LabelOf(t, b)) {
        SIZE s;
        GetTextExtentPoint32W(dc, *label, &s);
        w = std::max<int>(w, s.cx + 8);
      }
      if (b.fsStyle & TBSTYLE_DROPDOWN) w += kDropArrow;
    }
    // Visible buttons share one height, start 2 pixels down and sit side by side in one row.
    out.push_back(RECT{x, 2, x + w, 2 + height});
    x += w;
  }
  ReleaseDC(h, dc);
  return out;
}

// Adds strings from a module's string resource (the first character is the
// separator) or from a list of texts each ended by a zero, the list by two.
LRESULT AddStrings(Toolbar& t, WPARAM module, LPARAM source) {
  // Returns the index of the first string added, the count before the call, or -1 when nothing was
  // added.
  LRESULT first = static_cast<LRESULT>(t.strings.size());
  std::vector<std::string> parts;
  if (module) {
    std::string text;
    if (!LoadString(HandleFromValue<HINSTANCE>(module), static_cast<UINT>(source), &text) ||
        text.empty())
      return -1;
    // "|Open|Save||" gives Open and Save: the first character is the separator and an empty piece
    // ends the list.
    char sep = text[0];
    std::size_t pos = 1;
    while (pos < text.size()) {
      std::size_t end = text.find(sep, pos);
      if (end == std::string::npos) end = text.size();
      if (end == pos) break;  // two separators end the list
      parts.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
  } else {
    const char* p = reinterpret_cast<const char*>(source);
    if (!p) return -1;
    // Texts follow each other with one zero between; an empty text, the second zero, ends the
    // list, and at most 1024 texts are read.
    for (int guard = 0; *p && guard < 1024; ++guard) {
      parts.emplace_back(p);
      p += parts.back().size() + 1;
    }
  }
  for (auto& s : parts) t.strings.push_back(AnsiToWide(s));
  return parts.empty() ? -1 : first;
}

// Separators are drawn as an etched line; checked or pressed buttons get a sunken edge and content
// shifted one pixel; the image sits centred above the label, and drop-downs get an arrow.
void Paint(HWND h, Toolbar& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  auto rects = Rects(h, t);
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    const TBBUTTON& b = t.buttons[i];
    RECT r = rects[i];
    if (r.right == r.left) continue;
    if (b.fsStyle & TBSTYLE_SEP) {
      // A shadow line with a highlight line one pixel to its right gives the etched look.
      RECT line{r.left + 3, r.top + 2, r.left + 4, r.bottom - 2};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
      line.left++, line.right++;
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      continue;
    }
    bool down = (b.fsState & TBSTATE_CHECKED) || static_cast<int>(i) == t.pressed;
    if (b.fsState & TBSTATE_CHECKED) {
      RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      FillRect(dc, &in, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    if (down) {
      RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
      RECT bottom{r.left, r.bottom - 1, r.right, r.bottom},
          right{r.right - 1, r.top, r.right, r.bottom};
      FillRect(dc, &top, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &left, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &bottom, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      FillRect(dc, &right, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    // The arrow area is left out, so the image and label centre on the button part.
    int content = r.right - r.left - ((b.fsStyle & TBSTYLE_DROPDOWN) ? kDropArrow : 0);
    int off = down ? 1 : 0;
    ImageList_Draw(t.images, b.iBitmap, dc, r.left + (content - t.bitmapSize.cx) / 2 + off,
                   r.top + 3 + off, ILD_TRANSPARENT);
    if (const std::u16string* label = LabelOf(t, b)) {
      RECT tr{r.left + off, r.top + t.bitmapSize.cy + 4 + off, r.left + content + off, r.bottom};
      // The label greys when TBSTATE_ENABLED is clear; the image is drawn the same either way.
      SetTextColor(dc, GetSysColor((b.fsState & TBSTATE_ENABLED) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextW(dc, *label, &tr, DT_SINGLELINE | DT_CENTER | DT_TOP | DT_NOPREFIX);
    }
    if (b.fsStyle & TBSTYLE_DROPDOWN) {
      // Three rows of widths 5, 3 and 1, each one pixel lower, make a downward triangle.
      int ax = r.right - kDropArrow + 2, ay = r.top + (r.bottom - r.top) / 2 - 1;
      for (int k = 0; k < 3; ++k) {
        RECT arrow{ax + k, ay + k, ax + 5 - k, ay + k + 1};
        FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNTEXT));
      }
    }
  }
  EndPaint(h, &ps);
}

// The first rectangle containing the point wins; hidden buttons' empty rectangles never match.
int HitButton(HWND h, Toolbar& t, POINT p) {
  auto rects = Rects(h, t);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (p.x >= rects[i].left && p.x < rects[i].right && p.y >= rects[i].top &&
        p.y < rects[i].bottom)
      return static_cast<int>(i);
  return -1;
}

// One message to one toolbar: a method for each message the control answers.
class ToolbarWindow {
 public:
  // t_ is bound from tp_, which works because tp_ is declared first; holding tp_ keeps the state
  // alive while this message is handled.
  ToolbarWindow(HWND h, std::shared_ptr<Toolbar> t) : h_(h), tp_(std::move(t)), t_(*tp_) {}

  // Answers false for a message the default procedure handles.
  bool Handle(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    using Step = LRESULT (ToolbarWindow::*)(UINT, WPARAM, LPARAM);
    // Built once on first use; messages sharing a step are told apart inside it by msg.
    static const std::map<UINT, Step> kSteps = {
        {WM_PAINT, &ToolbarWindow::PaintStep},
        {WM_LBUTTONDOWN, &ToolbarWindow::ButtonDown},
        {WM_LBUTTONDBLCLK, &ToolbarWindow::ButtonDown},
        {WM_LBUTTONUP, &ToolbarWindow::ButtonUp},
        {TB_BUTTONSTRUCTSIZE, &ToolbarWindow::Nothing},
        {TB_SETPARENT, &ToolbarWindow::SetParentStep},
        {TB_INSERTBUTTON, &ToolbarWindow::InsertButtons},
        {TB_ADDBUTTONS, &ToolbarWindow::InsertButtons},
        {TB_DELETEBUTTON, &ToolbarWindow::DeleteButtonStep},
        {TB_GETBUTTON, &ToolbarWindow::GetButton},
        {TB_BUTTONCOUNT, &ToolbarWindow::ButtonCount},
        {TB_COMMANDTOINDEX, &ToolbarWindow::CommandToIndex},
        {TB_CHECKBUTTON, &ToolbarWindow::SetStateBit},
        {TB_ENABLEBUTTON, &ToolbarWindow::SetStateBit},
        {TB_PRESSBUTTON, &ToolbarWindow::SetStateBit},
        {TB_HIDEBUTTON, &ToolbarWindow::SetStateBit},
        {TB_ISBUTTONCHECKED, &ToolbarWindow::IsButtonChecked},
        {TB_GETSTATE, &ToolbarWindow::GetState},
        {TB_SETSTATE, &ToolbarWindow::SetState},
        {TB_ADDSTRING, &ToolbarWindow::AddString},
        {TB_GETITEMRECT, &ToolbarWindow::GetRect},
        {TB_GETRECT, &ToolbarWindow::GetRect},
        {TB_SETBUTTONSIZE, &ToolbarWindow::SetButtonSize},
        {TB_GETBUTTONSIZE, &ToolbarWindow::GetButtonSize},
        {TB_SETBITMAPSIZE, &ToolbarWindow::SetBitmapSize},
        {TB_SETIMAGELIST, &ToolbarWindow::SetImageList},
        {TB_GETIMAGELIST, &ToolbarWindow::GetImageList},
        {TB_SETHOTIMAGELIST, &ToolbarWindow::SetHotImageList},
        {TB_GETHOTIMAGELIST, &ToolbarWindow::GetHotImageList},
        {TB_GETTOOLTIPS, &ToolbarWindow::Nothing},
        {TB_AUTOSIZE, &ToolbarWindow::AutoSize},
        {TB_CUSTOMIZE, &ToolbarWindow::CustomizeStep},
    };
    auto it = kSteps.find(msg);
    if (it == kSteps.end()) return false;
    result = (this->*it->second)(msg, w, l);
    return true;
  }

 private:
  // The pointer points into buttons and is good only until the list changes.
  TBBUTTON* ButtonOf(WPARAM command) {
    int i = IndexOf(t_, static_cast<int>(command));
    return i < 0 ? nullptr : &t_.buttons[static_cast<std::size_t>(i)];
  }
  // LOWORD is the width and HIWORD the height, so MAKELPARAM(24, 22) gives {24, 22}.
  static SIZE SizeFrom(LPARAM l) {
    return SIZE{LOWORD(static_cast<std::uintptr_t>(l)), HIWORD(static_cast<std::uintptr_t>(l))};
  }
  static HIMAGELIST ImageListFrom(LPARAM l) {
    return HandleFromValue<HIMAGELIST>(static_cast<std::uintptr_t>(l));
  }

  LRESULT Nothing(UINT, WPARAM, LPARAM) { return 0; }
  LRESULT PaintStep(UINT, WPARAM, LPARAM) {
    Paint(h_, t_);
    return 0;
  }

  // ---- Mouse: a press arms a button (a drop-down one notifies at once), the
  // release over the same button clicks it.
  LRESULT ButtonDown(UINT, WPARAM, LPARAM l) {
    int i = HitButton(h_, t_, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    if (i < 0) return 0;
    TBBUTTON b = t_.buttons[static_cast<std::size_t>(i)];
    // Separators and disabled buttons ignore the press.
    if ((b.fsStyle & TBSTYLE_SEP) || !(b.fsState & TBSTATE_ENABLED)) return 0;
    // A drop-down button sends TBN_DROPDOWN with its rectangle at once and is not armed, so its
    // release sends no WM_COMMAND.
    if (b.fsStyle & TBSTYLE_DROPDOWN) {
      auto rects = Rects(h_, t_);
      NotifyToolbarOwner(h_, t_, TBN_DROPDOWN, b.idCommand, &b, rects[static_cast<std::size_t>(i)]);
      return 0;
    }
    t_.pressed = i;
    // The capture makes the release reach ButtonUp even outside the toolbar, so the button is
    // always disarmed.
    SetCapture(h_);
    InvalidateRect(h_, nullptr, TRUE);
    return 0;
  }
  LRESULT ButtonUp(UINT, WPARAM, LPARAM l) {
    // The button is disarmed and repainted wherever the release lands; it clicks only when
    // released over the same index.
    int was = std::exchange(t_.pressed, -1);
    if (GetCapture() == h_) ReleaseCapture();
    InvalidateRect(h_, nullptr, TRUE);
    if (was < 0 || HitButton(h_, t_, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}) != was) return 0;
    TBBUTTON& b = t_.buttons[static_cast<std::size_t>(was)];
    // A check button toggles before WM_COMMAND is sent, so the owner sees the new state.
    if (b.fsStyle & TBSTYLE_CHECK) b.fsState ^= TBSTATE_CHECKED;
    int command = b.idCommand;
    if (IsWindow(t_.notify))
      SendMessage(t_.notify, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                  reinterpret_cast<LPARAM>(h_));
    return 0;
  }

  // ---- Buttons
  LRESULT SetParentStep(UINT, WPARAM w, LPARAM) {
    // Returns the previous notify window.
    return static_cast<LRESULT>(HandleValue(std::exchange(t_.notify, HandleFromValue<HWND>(w))));
  }
  // TB_ADDBUTTONS appends w buttons; TB_INSERTBUTTON inserts one at index w, clamped to the end.
  LRESULT InsertButtons(UINT msg, WPARAM w, LPARAM l) {
    if (!l) return FALSE;
    auto* src = reinterpret_cast<const TBBUTTON*>(l);
    std::size_t count = msg == TB_ADDBUTTONS ? static_cast<std::size_t>(w) : 1;
    std::size_t at =
        msg == TB_ADDBUTTONS ? t_.buttons.size() : std::min<std::size_t>(w, t_.buttons.size());
    t_.buttons.insert(t_.buttons.begin() + static_cast<std::ptrdiff_t>(at), src, src + count);
    InvalidateRect(h_, nullptr, TRUE);
    return TRUE;
  }
  LRESULT DeleteButtonStep(UINT, WPARAM w, LPARAM) {
    return DeleteButton(h_, t_, static_cast<int>(w)) ? TRUE : FALSE;
  }
  LRESULT GetButton(UINT, WPARAM w, LPARAM l) {
    if (!l || w >= t_.buttons.size()) return FALSE;
    *reinterpret_cast<TBBUTTON*>(l) = t_.buttons[w];
    return TRUE;
  }
  LRESULT ButtonCount(UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(t_.buttons.size()); }
  // -1 when no non-separator button has the command.
  LRESULT CommandToIndex(UINT, WPARAM w, LPARAM) { return IndexOf(t_, static_cast<int>(w)); }

  // ---- Button states
  LRESULT SetStateBit(UINT msg, WPARAM w, LPARAM l) {
    TBBUTTON* b = ButtonOf(w);
    if (!b) return FALSE;
    // The bit is chosen by message, set when LOWORD(l) is nonzero and cleared otherwise.
    BYTE bit = msg == TB_CHECKBUTTON    ? TBSTATE_CHECKED
               : msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
               : msg == TB_PRESSBUTTON  ? TBSTATE_PRESSED
                                        : TBSTATE_HIDDEN;
    b->fsState = static_cast<BYTE>(LOWORD(static_cast<std::uintptr_t>(l)) ? (b->fsState | bit)
                                                                          : (b->fsState & ~bit));
    InvalidateRect(h_, nullptr, TRUE);
    return TRUE;
  }
  LRESULT IsButtonChecked(UINT, WPARAM w, LPARAM) {
    TBBUTTON* b = ButtonOf(w);
    // 1 or 0 for a known command, -1 for an unknown one.
    return b ? (b->fsState & TBSTATE_CHECKED) != 0 : -1;
  }
  LRESULT GetState(UINT, WPARAM w, LPARAM) {
    TBBUTTON* b = ButtonOf(w);
    return b ? b->fsState : -1;
  }
  LRESULT SetState(UINT, WPARAM w, LPARAM l) {
    TBBUTTON* b = ButtonOf(w);
    if (!b) return FALSE;
    // The whole state byte is replaced by the low word, cut to eight bits.
    b->fsState = static_cast<BYTE>(LOWORD(static_cast<std::uintptr_t>(l)));
    InvalidateRect(h_, nullptr, TRUE);
    return TRUE;
  }

  // ---- Strings, sizes and images
  LRESULT AddString(UINT, WPARAM w, LPARAM l) {
    // Repaints because labels can change widths and the shared height.
    LRESULT r = AddStrings(t_, w, l);
    InvalidateRect(h_, nullptr, TRUE);
    return r;
  }
  // TB_GETITEMRECT takes an index, TB_GETRECT a command.
  LRESULT GetRect(UINT msg, WPARAM w, LPARAM l) {
    int i = msg == TB_GETRECT ? IndexOf(t_, static_cast<int>(w)) : static_cast<int>(w);
    if (!l || i < 0 || static_cast<std::size_t>(i) >= t_.buttons.size()) return FALSE;
    *reinterpret_cast<RECT*>(l) = Rects(h_, t_)[static_cast<std::size_t>(i)];
    return TRUE;
  }
  LRESULT SetButtonSize(UINT, WPARAM, LPARAM l) {
    t_.buttonSize = SizeFrom(l);
    InvalidateRect(h_, nullptr, TRUE);
    return TRUE;
  }
  LRESULT GetButtonSize(UINT, WPARAM, LPARAM) {
    // The height reported is ButtonHeight, not the stored buttonSize.cy; both values are cut to 16
    // bits.
    return MAKELPARAM(static_cast<WORD>(t_.buttonSize.cx), static_cast<WORD>(ButtonHeight(t_)));
  }
  // No repaint: the new size shows at the next paint.
  LRESULT SetBitmapSize(UINT, WPARAM, LPARAM l) {
    t_.bitmapSize = SizeFrom(l);
    return TRUE;
  }
  LRESULT SetImageList(UINT, WPARAM, LPARAM l) {
    return static_cast<LRESULT>(HandleValue(std::exchange(t_.images, ImageListFrom(l))));
  }
  LRESULT GetImageList(UINT, WPARAM, LPARAM) {
    return static_cast<LRESULT>(HandleValue(t_.images));
  }
  LRESULT SetHotImageList(UINT, WPARAM, LPARAM l) {
    // The hot list is stored and returned, but Paint draws only from images.
    return static_cast<LRESULT>(HandleValue(std::exchange(t_.hot, ImageListFrom(l))));
  }
  LRESULT GetHotImageList(UINT, WPARAM, LPARAM) {
    return static_cast<LRESULT>(HandleValue(t_.hot));
  }
  // As wide as the parent, as high as a button and the margin.
  LRESULT AutoSize(UINT, WPARAM, LPARAM) {
    HWND parent = GetParent(h_);
    RECT pr{0, 0, 0, 0};
    if (parent) GetClientRect(parent, &pr);
    // Width is the parent's client width, 0 without a parent; height is a button plus 2 pixels
    // above and below; the position stays.
    SetWindowPos(h_, nullptr, 0, 0, pr.right, ButtonHeight(t_) + 4,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    return 0;
  }

  LRESULT CustomizeStep(UINT, WPARAM, LPARAM) {
    // The shared pointer goes along so the dialog keeps the state alive.
    RunCustomizeDialog(h_, tp_);
    return 0;
  }

  HWND h_;
  std::shared_ptr<Toolbar> tp_;
  Toolbar& t_;
};

LRESULT ToolbarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Toolbars();
  if (msg == WM_NCCREATE) {
    auto t = table.Create(h);
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    // The notify window starts as the creating parent.
    t->notify = cs ? cs->hwndParent : nullptr;
    return DefWindowProc(h, msg, w, l);
  }
  auto t = table.Find(h);
  if (!t) return DefWindowProc(h, msg, w, l);
  // The entry goes on WM_NCDESTROY; a ToolbarWindow still holding the state keeps it alive.
  if (msg == WM_NCDESTROY) {
    table.Remove(h);
    return 0;
  }
  LRESULT result = 0;
  // A ToolbarWindow is made for each message and dropped after it.
  if (ToolbarWindow(h, std::move(t)).Handle(msg, w, l, result)) return result;
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

// CS_DBLCLKS turns fast second clicks into WM_LBUTTONDBLCLK, which goes to ButtonDown like a
// press.
void RegisterToolbarClass() {
  RegisterSystemClass(TOOLBARCLASSNAME, CS_DBLCLKS, &ToolbarProc, nullptr,
                      LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
