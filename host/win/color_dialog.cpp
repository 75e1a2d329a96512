// The common colour dialog: red, green and blue fields with a swatch, as a real modal dialog.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "host/win/dialog_testing.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

namespace host::win {

namespace {

// The platform's identifiers of the colour dialog's fields.
constexpr WORD kRed = 706, kGreen = 707, kBlue = 708, kSwatch = 709, kHex = 710;

// Items with id 0xFFFF are labels the code never looks up. The swatch is an SS_BLACKFRAME static,
// which paints only its outline, so the dialog fills its inside itself.
const DialogItemTemplate kItems[] = {
    {"STATIC", "Colour|Solid", WS_VISIBLE, 0, 6, 6, 60, 8, 0xFFFF},
    {"STATIC", "", WS_VISIBLE | SS_BLACKFRAME, 0, 6, 16, 60, 40, kSwatch},
    {"STATIC", "&Red:", WS_VISIBLE, 0, 76, 16, 28, 8, 0xFFFF},
    {"EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 106, 14, 24, 12, kRed},
    {"STATIC", "&Green:", WS_VISIBLE, 0, 76, 30, 28, 8, 0xFFFF},
    {"EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 106, 28, 24, 12, kGreen},
    {"STATIC", "Bl&ue:", WS_VISIBLE, 0, 76, 44, 28, 8, 0xFFFF},
    {"EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 106, 42, 24, 12, kBlue},
    {"STATIC", "&HTML:", WS_VISIBLE, 0, 6, 62, 28, 8, 0xFFFF},
    {"EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 36, 60, 48, 12, kHex},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 6, 80, 60, 14, IDOK},
    {"BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 70, 80, 60, 14, IDCANCEL},
};
const DialogTemplate kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                               0,
                               0,
                               0,
                               136,
                               100,
                               "Color",
                               "MS Sans Serif",
                               8,
                               kItems,
                               std::size(kItems)};

// Queue of prepared answers for ChooseColor, used under the mutex. Each entry is either a colour
// to confirm or nullopt to cancel.
struct Answers {
  std::mutex mutex;
  std::deque<std::optional<COLORREF>> colors;
};
Answers& ColorAnswers() {
  static auto* a = new Answers;
  return *a;
}

// An outer nullopt means nothing is queued; an inner nullopt is a queued cancel. Answers are taken
// in the order they were prepared.
std::optional<std::optional<COLORREF>> TakeAnswer() {
  auto& a = ColorAnswers();
  std::lock_guard lock(a.mutex);
  if (a.colors.empty()) return std::nullopt;
  auto answer = a.colors.front();
  a.colors.pop_front();
  return answer;
}

std::string HexOf(COLORREF c) {
  char buf[8];
  // RGB(255, 128, 0) gives "#FF8000". The 8-byte buffer holds those 7 characters and the
  // terminator.
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// A field of 0 to 255; nullopt for anything else.
std::optional<int> Channel(HWND dialog, int id) {
  std::string text = GetDlgItemText(dialog, id);
  // At most three decimal digits are allowed, so stoi cannot throw here. Empty text, signs and
  // spaces give nullopt, and "256" to "999" fail the range test below.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int v = std::stoi(text);
  return v <= 255 ? std::optional<int>(v) : std::nullopt;
}

std::optional<COLORREF> FromHex(const std::string& text) {
  if (text.size() != 7 || text[0] != '#' ||
      text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return std::nullopt;
  // Exactly six hex digits follow '#', so the value fits in 24 bits. "#FF8000" gives red 0xFF,
  // green 0x80 and blue 0x00.
  unsigned v = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Holds the colour being edited and a window procedure bound to this object through binding_. The
// object must outlive the modal loop that uses proc(), and its destructor unbinds the procedure.
class ColorDialog {
 public:
  explicit ColorDialog(COLORREF initial) : color_(initial) {}
  COLORREF color() const { return color_; }
  WNDPROC proc() const { return proc_; }
  ~ColorDialog() { UnbindWndProc(proc_); }

 private:
  // Trampoline from the bound procedure to the member: self is the pointer stored in binding_.
  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    return static_cast<ColorDialog*>(self)->Handle(h, msg, w, l);
  }

  LRESULT Handle(HWND h, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        // No field has id 0, so all four fields are filled from the initial colour. Returning TRUE
        // lets the dialog manager set the default focus.
        ShowFields(h, 0);
        return TRUE;
      case WM_COMMAND:
        return Command(h, LOWORD(w), HIWORD(w));
      case WM_PAINT:
        PaintSwatch(h);
        // The swatch is painted on every dialog repaint. FALSE is still returned, as for an
        // unhandled message.
        return FALSE;
    }
    return FALSE;
  }

  LRESULT Command(HWND h, WORD id, WORD code) {
    if (id == IDOK || id == IDCANCEL) {
      // The dialog's result is 1 for OK and 0 for Cancel, and ChooseColor checks for 1.
      EndDialog(h, id == IDOK);
      return TRUE;
    }
    // updating_ is set while ShowFields writes the fields itself. Without this check, each of
    // those writes would raise EN_CHANGE and come back here.
    if (code != EN_CHANGE || updating_) return FALSE;
    std::optional<COLORREF> c;
    // The hex field alone sets all three channels, while a channel field needs all three channels
    // to be valid.
    if (id == kHex) {
      c = FromHex(GetDlgItemText(h, kHex));
    } else {
      auto r = Channel(h, kRed), g = Channel(h, kGreen), b = Channel(h, kBlue);
      if (r && g && b) c = RGB(*r, *g, *b);
    }
    // A field that does not hold a colour yet keeps the last one.
    if (c) {
      color_ = *c;
      ShowFields(h, id);
    }
    return TRUE;
  }

  void ShowFields(HWND h, WORD except) {
    updating_ = true;
    const std::pair<WORD, std::string> fields[] = {{kRed, std::to_string(GetRValue(color_))},
                                                   {kGreen, std::to_string(GetGValue(color_))},
                                                   {kBlue, std::to_string(GetBValue(color_))},
                                                   {kHex, HexOf(color_)}};
    // The field being typed in keeps its text; the others follow it.
    for (auto& [id, text] : fields)
      if (id != except) SetDlgItemText(h, id, text);
    updating_ = false;
    RECT r;
    GetWindowRect(GetDlgItem(h, kSwatch), &r);
    // The swatch's screen rectangle is turned into the dialog's client coordinates, because the
    // swatch is painted from the dialog's WM_PAINT.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(h, &r, TRUE);
  }

  void PaintSwatch(HWND h) {
    HWND swatch = GetDlgItem(h, kSwatch);
    RECT r;
    GetClientRect(swatch, &r);
    HDC dc = GetDC(swatch);
    HBRUSH brush = CreateSolidBrush(color_);
    // The one-pixel inset keeps the swatch static's frame visible.
    RECT inner{1, 1, r.right - 1, r.bottom - 1};
    FillRect(dc, &inner, brush);
    DeleteObject(ToGdiObj(brush));
    ReleaseDC(swatch, dc);
  }

  // Members are initialised in the order they are declared, so binding_ is ready before proc_
  // binds it.
  COLORREF color_;
  bool updating_ = false;
  WndProcBinding binding_{this, &ColorDialog::Proc};
  WNDPROC proc_ = BindWndProc(&binding_);
};

}  // namespace

// Queues one answer for a later ChooseColor call; nullopt makes that call cancel.
void PrepareColorAnswer(std::optional<COLORREF> color) {
  auto& a = ColorAnswers();
  std::lock_guard lock(a.mutex);
  a.colors.push_back(color);
}

std::size_t UnusedColorAnswers() {
  auto& a = ColorAnswers();
  std::lock_guard lock(a.mutex);
  return a.colors.size();
}

}  // namespace host::win

using namespace host::win;

BOOL ChooseColor(CHOOSECOLOR* cc) {
  if (!cc) return FALSE;
  // The starting colour comes from rgbResult only with CC_RGBINIT; otherwise it is black.
  ColorDialog dialog((cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0));
  // A prepared answer is typed into the shown dialog and confirmed, so the
  // dialog is really up (and can be seen) while it is answered.
  auto answer = TakeAnswer();
  DialogDriver previous;
  int step = 0;
  if (answer) {
    // The driver captures step by reference and the answer by value. It acts only on its first
    // call and returns false on every later one.
    previous = SetDialogDriver([&, color = *answer](HWND h) {
      if (step++ > 0) return false;
      // Setting the hex text raises EN_CHANGE, which sets the colour through Command just as
      // typing would.
      if (color) SetDlgItemText(h, kHex, HexOf(*color));
      // The click is posted, not sent, so the dialog's own loop handles it after the text change.
      PostMessage(h, WM_COMMAND, MAKEWPARAM(color ? IDOK : IDCANCEL, BN_CLICKED), 0);
      return true;
    });
  }
  INT_PTR result = DialogBoxIndirectParam(nullptr, &kTemplate, cc->hwndOwner, dialog.proc(), 0);
  // The earlier driver is put back only when this call replaced it.
  if (answer) SetDialogDriver(std::move(previous));
  // Any result but 1 leaves rgbResult untouched; that covers Cancel and a failed dialog (-1).
  if (result != 1) return FALSE;
  cc->rgbResult = dialog.color();
  return TRUE;
}
