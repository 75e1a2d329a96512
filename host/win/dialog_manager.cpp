// The dialog manager: keyboard navigation, mnemonics, item helpers and help contexts.
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "host/win/dialog_testing.h"
#include "host/win/dialogs_internal.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/text.h"

namespace host::win {

namespace {

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
DWORD ExStyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)); }

// The control's own styles decide, as on the platform: the dialog itself is
// still hidden when WM_INITDIALOG asks for the first stop.
bool Reachable(HWND h) { return (StyleOf(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The children in creation order: the host keeps the latest on top.
std::vector<HWND> ChildrenInCreationOrder(HWND parent) {
  std::vector<HWND> out;
  HWND first = GetWindow(parent, GW_CHILD);
  for (HWND c = first ? GetWindow(first, GW_HWNDLAST) : nullptr; c; c = GetWindow(c, GW_HWNDPREV))
    out.push_back(c);
  return out;
}

// Every control the keyboard may reach, in tab order; containers with
// WS_EX_CONTROLPARENT are entered in their own place, right after the
// container itself when it takes the focus too (a tab control's tabs come
// before its pages).
void CollectTabStops(HWND parent, std::vector<HWND>& out) {
  for (HWND c : ChildrenInCreationOrder(parent)) {
    if (!Reachable(c)) continue;
    if (StyleOf(c) & WS_TABSTOP) out.push_back(c);
    if (ExStyleOf(c) & WS_EX_CONTROLPARENT) CollectTabStops(c, out);
  }
}

void CollectAll(HWND parent, std::vector<HWND>& out) {
  for (HWND c : ChildrenInCreationOrder(parent)) {
    out.push_back(c);
    CollectAll(c, out);
  }
}

bool IsPushButton(HWND h) {
  if (GetClassName(h) != "BUTTON") return false;
  DWORD type = StyleOf(h) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void Click(HWND dialog, HWND button) {
  if (!button || !Reachable(button)) return;
  if (IsPushButton(button))
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
  else
    SendMessage(button, BM_CLICK, 0, 0);
}

// Enter: the focused push button, else the default one. A dialog without a
// default button gets IDOK, as on the platform.
void PressDefault(HWND dialog, HWND focus) {
  if (focus && IsPushButton(focus)) return Click(dialog, focus);
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  WORD id = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID
                ? LOWORD(static_cast<std::uintptr_t>(def))
                : static_cast<WORD>(IDOK);
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void FocusControl(HWND h) {
  if (!h) return;
  SetFocus(h);
  if (GetClassName(h) == "EDIT") SendMessage(h, EM_SETSEL, 0, -1);
}

// The character after a single "&" in a caption, lower-cased; 0 for none.
char16_t Mnemonic(const std::u16string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = text[i + 1];
    return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c;
  }
  return 0;
}

// Alt+letter (or a letter where the focus takes no characters): a button with
// that mnemonic is clicked; a label gives the focus to the control after it.
bool HandleMnemonic(HWND dialog, char16_t ch) {
  if (ch < 128) ch = static_cast<char16_t>(std::tolower(ch));
  std::vector<HWND> all;
  CollectAll(dialog, all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    HWND c = all[i];
    if (!Reachable(c) || (StyleOf(c) & SS_NOPREFIX && GetClassName(c) == "STATIC")) continue;
    if (Mnemonic(GetWindowTextW(c)) != ch) continue;
    if (GetClassName(c) == "STATIC") {
      for (std::size_t j = i + 1; j < all.size(); ++j)
        if (Reachable(all[j]) && (StyleOf(all[j]) & WS_TABSTOP)) {
          FocusControl(all[j]);
          break;
        }
    } else {
      SetFocus(c);
      Click(dialog, c);
    }
    return true;
  }
  return false;
}

void SendHelp(HWND dialog, HWND focus) {
  HELPINFO info;
  HWND item = focus ? focus : dialog;
  info.iCtrlId = focus ? GetDlgCtrlID(focus) : 0;
  info.hItemHandle = item;
  info.dwContextId = GetWindowContextHelpId(item);
  GetCursorPos(&info.MousePos);
  SendMessage(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT DialogCode(HWND h, const MSG& m) {
  LRESULT code = SendMessage(h, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m));
  if (GetClassName(h) == "EDIT" && (StyleOf(h) & ES_MULTILINE) && (StyleOf(h) & ES_WANTRETURN) &&
      m.wParam == VK_RETURN)
    code |= DLGC_WANTALLKEYS;
  return code;
}

bool HandleKeyDown(HWND dialog, HWND focus, const MSG& m) {
  LRESULT code = focus ? DialogCode(focus, m) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  switch (m.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      FocusControl(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
      return true;
    case VK_RETURN:
      PressDefault(dialog, focus);
      return true;
    case VK_ESCAPE:
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return true;
    case VK_F1:
      SendHelp(dialog, focus);
      return true;
    case VK_SPACE:
      if (focus && !(code & DLGC_WANTCHARS) && GetClassName(focus) == "BUTTON") {
        Click(dialog, focus);
        return true;
      }
      return false;
  }
  return false;
}

struct UnexpectedLog {
  std::mutex mutex;
  std::vector<std::u16string> captions;
};
UnexpectedLog& Unexpected() {
  static auto* log = new UnexpectedLog;
  return *log;
}

struct HelpIds {
  std::mutex mutex;
  std::map<std::uintptr_t, DWORD> ids;
};
HelpIds& Help() {
  static auto* h = new HelpIds;
  return *h;
}

}  // namespace

void NoteUnexpectedDialog(HWND dialog) {
  auto& log = Unexpected();
  std::lock_guard lock(log.mutex);
  log.captions.push_back(GetWindowTextW(dialog));
}

std::vector<std::u16string> UnexpectedDialogs() {
  auto& log = Unexpected();
  std::lock_guard lock(log.mutex);
  return log.captions;
}

void ClearUnexpectedDialogs() {
  auto& log = Unexpected();
  std::lock_guard lock(log.mutex);
  log.captions.clear();
}

}  // namespace host::win

using namespace host::win;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  CollectTabStops(dialog, stops);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  std::size_t i = static_cast<std::size_t>(it - stops.begin());
  std::size_t n = stops.size();
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
  switch (msg->message) {
    case WM_KEYDOWN:
      if (HandleKeyDown(dialog, focus, *msg)) return TRUE;
      break;
    case WM_SYSKEYDOWN:
      // Alt with a letter or digit: the host makes no WM_SYSCHAR, the key is the character.
      if (((msg->wParam >= 'A' && msg->wParam <= 'Z') ||
           (msg->wParam >= '0' && msg->wParam <= '9')) &&
          HandleMnemonic(dialog, static_cast<char16_t>(msg->wParam)))
        return TRUE;
      break;
    case WM_SYSCHAR:
      if (HandleMnemonic(dialog, static_cast<char16_t>(msg->wParam))) return TRUE;
      break;
    case WM_CHAR:
      // Characters of the keys handled above do not reach the controls.
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) {
        LRESULT code = focus ? DialogCode(focus, *msg) : 0;
        if (!(code & (DLGC_WANTALLKEYS | (msg->wParam == '\t' ? DLGC_WANTTAB : 0)))) return TRUE;
      }
      if (focus && !(DialogCode(focus, *msg) & DLGC_WANTCHARS) && msg->wParam > ' ' &&
          HandleMnemonic(dialog, static_cast<char16_t>(msg->wParam)))
        return TRUE;
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, std::string_view text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

std::string GetDlgItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? GetWindowText(item) : std::string();
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL SetWindowContextHelpId(HWND hwnd, DWORD context) {
  if (!IsWindow(hwnd)) return FALSE;
  auto& h = Help();
  std::lock_guard lock(h.mutex);
  // Entries of windows that are gone are dropped as new ones come.
  std::erase_if(h.ids, [](const auto& e) { return !IsWindow(HandleFromValue<HWND>(e.first)); });
  h.ids[HandleValue(hwnd)] = context;
  return TRUE;
}

DWORD GetWindowContextHelpId(HWND hwnd) {
  auto& h = Help();
  std::lock_guard lock(h.mutex);
  auto it = h.ids.find(HandleValue(hwnd));
  return it == h.ids.end() || !IsWindow(hwnd) ? 0 : it->second;
}
