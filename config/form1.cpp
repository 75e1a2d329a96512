// The form's window, its events and handlers: loading, applying, the folder check and the reset.
#include "config/form1.h"

#include <exception>
#include <string>

#include "bar/barutil.h"
#include "config/marker_style_dialog.h"
#include "config/menu_entry.h"
#include "config/note_style_dialog.h"
#include "platform/combo_box.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/tab_control.h"
#include "platform/text.h"
#include "settings/message_boxes.h"

namespace {

// The form's own class, and the client area that the frame is later sized around.
constexpr const char* kFormClass = "TForm1";
constexpr int kClientWidth = 274, kClientHeight = 375;
constexpr DWORD kFormHelpContext = 10;

// Registers the class only when none of that name exists, so a second form in the same process
// reuses it.
void EnsureFormClass() {
  WNDCLASS wc;
  wc.lpszClassName = kFormClass;
  wc.hbrBackground = HandleFromValue<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  WNDCLASS existing;
  if (!GetClassInfo(nullptr, kFormClass, &existing)) RegisterClass(&wc);
}

std::string TextOf(HWND h) { return GetWindowText(h); }

}  // namespace

std::string ApplicationTitle() { return WideToAnsi(u"Marginosoptionen"); }

TForm1::TForm1() {
  EnsureFormClass();
  // A 13-pixel character height, the form's own font for all controls; the destructor deletes it.
  font_ = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  form_ = CreateWindowEx(WS_EX_TOPMOST | WS_EX_CONTEXTHELP | WS_EX_CONTROLPARENT, kFormClass,
                         "Margino Konfiguration", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0,
                         kClientWidth, kClientHeight, nullptr, nullptr, nullptr, nullptr);
  // The stub routes the window's messages to FormProc of this object. It must outlive the window,
  // so the destructor destroys the window first.
  formStub_ = CreateWndProcStub(StubMethodOf<&TForm1::FormProc>, this);
  SetWindowLong(form_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(formStub_));
  // The frame comes on top of the client area; centred on the screen.
  RECT window, client;
  GetWindowRect(form_, &window);
  GetClientRect(form_, &client);
  // The frame is what the window has beyond its client area. With a 274-wide window whose client
  // area is 268, the frame adds 6, giving 280.
  int width = kClientWidth + (window.right - window.left) - client.right;
  int height = kClientHeight + (window.bottom - window.top) - client.bottom;
  // Centred: on a 1024-pixel-wide screen a 280-wide window gets x = (1024 - 280) / 2 = 372.
  SetWindowPos(form_, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOACTIVATE);
  SetWindowContextHelpId(form_, kFormHelpContext);
  // The controls must exist before the tab control is subclassed and before FormCreate fills them.
  CreateControls();
  // The buttons on the tab control tell it, not the form, of their clicks.
  tabStub_ = CreateWndProcStub(StubMethodOf<&TForm1::TabProc>, this);
  // The tab control's old procedure is kept so TabProc can pass on everything it does not forward.
  tabOldProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLong(Item(TabControl1), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(tabStub_)));
  // The settings are loaded into the controls while the form is still hidden; it is shown
  // afterwards.
  FormCreate();
  ShowWindow(form_, SW_SHOW);
  SetFocus(Item(TabControl1));
}

TForm1::~TForm1() {
  if (IsWindow(form_)) DestroyWindow(form_);
  if (formStub_) FreeWndProcStub(formStub_);
  if (tabStub_) FreeWndProcStub(tabStub_);
  DeleteObject(ToGdiObj(font_));
}

// The loop ends when the form is closed, when `stop` answers true, or when GetMessage returns 0
// for a quit or -1 for an error. IsDialogMessage gives the form keyboard navigation between
// controls.
void TForm1::Run(const std::function<bool()>& stop) {
  MSG msg;
  while (!closed_ && !(stop && stop()) && GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (IsWindow(form_) && IsDialogMessage(form_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// WM_CLOSE does not reach DefWindowProc, so Close decides what happens. WM_DESTROY marks the form
// closed and then falls through to the default handling.
LRESULT TForm1::FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      // The tab control reports a change of page to its parent as a TCN_SELCHANGE notification.
      if (reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) TabControl1Change();
      return 0;
    case WM_HELP:
      Help(lParam);
      return TRUE;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      closed_ = true;
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Colour messages are forwarded as well as commands, so the form answers for the buttons' and
// labels' colours too.
LRESULT TForm1::TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND || msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORSTATIC ||
      msg == WM_CTLCOLOREDIT)
    return SendMessage(form_, msg, wParam, lParam);
  return CallWindowProc(tabOldProc_, hwnd, msg, wParam, lParam);
}

// Edit and combo box notifications are handled first. After them only BN_CLICKED goes on to the
// click table, and the first row with a matching identifier wins.
void TForm1::Command(int id, WORD code) {
  auto is = [id](Control c) { return id == IdOf(c); };
  if (is(Edit1) && code == EN_CHANGE) return Edit1Change();
  if (is(Edit1) && code == EN_KILLFOCUS) return Edit1Exit();
  if (is(ComboBox1) && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE)) return ComboBox1Change();
  if (code != BN_CLICKED) return;
  struct Click {
    Control control;
    void (TForm1::*handler)();
  };
  static constexpr Click kClicks[] = {
      {ColorBut, &TForm1::ColorButClick},
      {AltColorBut, &TForm1::AltColorButClick},
      {NotizStyle, &TForm1::NotizStyleClick},
      {Button2, &TForm1::Button2Click},
      {Button4, &TForm1::Button4Click},
      {SaveBut, &TForm1::SaveButClick},
      {OKBut, &TForm1::OKButClick},
      {AbortBut, &TForm1::AbortButClick},
      {ResetAllBut, &TForm1::ResetAllButClick},
      {Button1, &TForm1::Button1Click},
      {Button3, &TForm1::Button3Click},
  };
  for (const Click& c : kClicks)
    if (is(c.control)) return (this->*c.handler)();
}

// The help context is the nearest one set, from the control up to the form's.
void TForm1::Help(LPARAM helpInfo) {
  // HELPINFO may be null. The loop climbs parents until it finds a context or reaches the form.
  // For Label3 it goes to Panel1, then TabControl1, both without one, then the form's 10.
  const auto* info = reinterpret_cast<const HELPINFO*>(helpInfo);
  HWND h = info && info->hItemHandle ? info->hItemHandle : form_;
  DWORD context = 0;
  while (h && !(context = GetWindowContextHelpId(h)) && h != form_) h = GetParent(h);
  if (!context) context = kFormHelpContext;
  WinHelp(form_, helpFile, HELP_CONTEXTPOPUP, context);
}

// closed_ is set before destroying, so Run stops even when the window is already gone.
void TForm1::Close() {
  closed_ = true;
  if (IsWindow(form_)) DestroyWindow(form_);
}

void TForm1::ShowException(const std::exception& e) {
  MessageBox(form_, AnsiToWide(e.what()), AnsiToWide(ApplicationTitle()), MB_OK | MB_ICONERROR);
}

// ---- Handlers ----------------------------------------------------------------------

void TForm1::FormCreate() {
  // The help file is needed by the style dialogs and the help handler, so it is read first.
  helpFile = GetHelpFile();
  LoadForm();
  ShowWindow(Item(Panel1), SW_SHOW);
  ShowWindow(Item(Panel2), SW_HIDE);
  // Panel2 is created at x = 332, outside the tab control's page, and is moved onto the page here.
  SetWindowPos(Item(Panel2), nullptr, 2, 24, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(Item(Panel1), nullptr, 8, 24, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only pages 0 and 1 exist. Any other index, such as -1 for no selection, leaves both panels as
// they are.
void TForm1::TabControl1Change() {
  LRESULT index = SendMessage(Item(TabControl1), TCM_GETCURSEL, 0, 0);
  if (index != 0 && index != 1) return;
  ShowWindow(Item(Panel1), index == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(Panel2), index == 1 ? SW_SHOW : SW_HIDE);
}

// The dialog works on a copy. Only a result of 1 replaces the working style and enables the save
// button; anything else leaves both unchanged.
void TForm1::RunMarkerStyle(MarkerStyle& copy) {
  TMarkerStyleDialog dialog(200, helpFile, form_, copy);
  if (dialog.Execute() != 1) return;
  copy = dialog.result;
  EnableWindow(Item(SaveBut), TRUE);
}

void TForm1::ColorButClick() { RunMarkerStyle(teMa); }
void TForm1::AltColorButClick() { RunMarkerStyle(altTeMa); }

void TForm1::NotizStyleClick() {
  TNoteStyleDialog dialog(300, helpFile, form_, annote);
  if (dialog.Execute() != 1) return;
  annote = dialog.result;
  EnableWindow(Item(SaveBut), TRUE);
}

// Texts set while loading also raise this event; loading_ keeps them from counting as changes.
void TForm1::Edit1Change() {
  if (!loading_) EnableWindow(Item(SaveBut), TRUE);
}

void TForm1::ComboBox1Change() {
  if (!loading_) EnableWindow(Item(SaveBut), TRUE);
}

void TForm1::Edit1Exit() { CheckFolder(); }

// The desktop's file manager, on the folder as the field shows it now; a
// failed start is not reported.
void TForm1::ShowFolder() { ShellExecute(form_, "open", TextOf(Item(Edit1)), "", "", SW_SHOW); }
// Both buttons open the same folder, the one the field shows.
void TForm1::Button2Click() { ShowFolder(); }
void TForm1::Button4Click() { ShowFolder(); }

// After applying, the form is reloaded so it shows what was stored. On an exception the message is
// shown and the reload is skipped.
void TForm1::SaveButClick() {
  try {
    Apply();
    LoadForm();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TForm1::OKButClick() {
  try {
    Apply();
  } catch (const std::exception& e) {
    // What could not be stored is lost if the form closes now: it stays open.
    ShowException(e);
    return;
  }
  Close();
}

void TForm1::AbortButClick() { Close(); }

// The save button ends up disabled even when the reset failed.
void TForm1::ResetAllButClick() {
  int answer = MessageBox(
      form_, u"Alle Einstellungen zurücksetzten? Dies kann nicht rückgängig gemacht werden!",
      AnsiToWide(ApplicationTitle()), MB_OKCANCEL | MB_ICONQUESTION);
  if (answer != IDOK) return;
  try {
    ResetAllSettings();
    LoadForm();
  } catch (const std::exception& e) {
    ShowException(e);
  }
  EnableWindow(Item(SaveBut), FALSE);
}

void TForm1::Button1Click() {
  try {
    WriteMenuEntry();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TForm1::Button3Click() { RemoveMenuEntry(); }

// ---- Steps -------------------------------------------------------------------------

void TForm1::LoadForm() {
  // The edit field's change event runs from inside SetWindowText. While loading_ is true it leaves
  // the save button disabled.
  loading_ = true;
  teMa = ReadMarkerStyle("TeMa");
  altTeMa = ReadMarkerStyle("altTeMa");
  annote = ReadNoteStyle("Annote");
  EnableWindow(Item(SaveBut), FALSE);
  // The stored path is kept so CheckFolder can put it back after a bad entry.
  loadedMemoryPath = GetMemoryPath();
  SetWindowText(Item(Edit1), loadedMemoryPath);
  languageBase = GetLanguageBase();
  SetWindowText(Item(Edit2), GetUserIdentity(languageBase));
  // Any language value other than German shows as English.
  SetWindowText(Item(ComboBox1), languageBase == kLanguageGerman ? "Deutsch" : "English");
  // Captions are chosen by languageBase, so it must be read before this call.
  SetCaptions();
  loading_ = false;
}

namespace {

// A second copy of the program may apply at the same moment: applies take turns, so the one
// made last is kept whole instead of mixed value by value with the other's.
class ApplyTurn {
 public:
  // A named mutex is shared by every process that opens it. When it cannot be created or waited
  // on, owned_ stays false and the apply goes ahead without a turn.
  ApplyTurn() : mutex_(CreateMutex(nullptr, FALSE, "Marginos Configuration Apply")) {
    owned_ = mutex_ && WaitForSingleObject(mutex_, INFINITE) == WAIT_OBJECT_0;
  }
  ~ApplyTurn() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  // A copy would release and close the same handle twice.
  ApplyTurn(const ApplyTurn&) = delete;
  ApplyTurn& operator=(const ApplyTurn&) = delete;

 private:
  HANDLE mutex_;
  bool owned_ = false;
};

}  // namespace

void TForm1::Apply() {
  // The turn is held until Apply returns, whether normally or by exception.
  ApplyTurn turn;
  WriteMarkerStyle("TeMa", teMa);
  WriteMarkerStyle("altTeMa", altTeMa);
  WriteNoteStyle("Annote", annote);
  EnableWindow(Item(SaveBut), FALSE);
  // Running browsers reload their styles; nobody is waited for.
  SendNotifyMessage(HWND_BROADCAST, RegisterWindowMessage(kSettingsChangedMessageName), 0, 0);
  SetMemoryPath(TextOf(Item(Edit1)));
  SetUserIdentity(TextOf(Item(Edit2)));
  // Only the exact text "Deutsch" selects German; anything else typed into the field becomes
  // English.
  SetLanguageBase(TextOf(Item(ComboBox1)) == "Deutsch" ? kLanguageGerman : kLanguageEnglish);
}

void TForm1::CheckFolder() {
  // A folder that holds readme.txt passes. Otherwise writing the readme there serves as the test
  // of whether the folder exists; on failure the error is shown and the loaded path is restored.
  std::string folder = TextOf(Item(Edit1));
  // An empty field names no folder: the check must not fall back on the
  // current one.
  if (!folder.empty() && FileExists(JoinPath(folder, "readme.txt"))) return;
  try {
    if (folder.empty()) throw std::runtime_error("no folder");
    WriteReadme(folder);
  } catch (const std::exception&) {
    ShowErrorBox(u"Dieses Verzeichnis existiert nicht!", form_);
    SetWindowText(Item(Edit1), loadedMemoryPath);
  }
}
