// The common font dialog: a face of those the host has, a size, bold and italic.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/win/dialog_testing.h"
#include "platform/combo_box.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

namespace host::win {

namespace {

// The platform's identifiers of the font dialog's fields.
constexpr WORD kFace = 1136, kSize = 1138, kBold = 1040, kItalic = 1041;

// The faces the host has fonts for (metric-compatible or close ones).
constexpr const char* kFaces[] = {"Arial",  "Courier New",     "MS Sans Serif",
                                  "Tahoma", "Times New Roman", "Verdana"};
// Ascending order matters: the size combo box is not sorted, so its indices follow this order, and
// Fill's choice of the largest size not above the wanted one depends on that.
constexpr int kSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The face combo box sorts its entries, so its order may differ from kFaces. The size combo box
// keeps insertion order. The labels carry id 0xFFFF because nothing looks them up.
const DialogItemTemplate kItems[] = {
    {"STATIC", "&Font:", WS_VISIBLE, 0, 6, 6, 80, 8, 0xFFFF},
    {"COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 0, 6, 16, 94, 80,
     kFace},
    {"STATIC", "&Size:", WS_VISIBLE, 0, 106, 6, 40, 8, 0xFFFF},
    {"COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 106, 16, 36, 80, kSize},
    {"BUTTON", "&Bold", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 34, 50, 10, kBold},
    {"BUTTON", "&Italic", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 60, 34, 50, 10, kItalic},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 6, 52, 64, 14, IDOK},
    {"BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 78, 52, 64, 14, IDCANCEL},
};
const DialogTemplate kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                               0,
                               0,
                               0,
                               148,
                               72,
                               "Font",
                               "MS Sans Serif",
                               8,
                               kItems,
                               std::size(kItems)};

// Answers queued by PrepareFontAnswer are consumed first-in, first-out, one per ChooseFont call.
// An empty inner optional means that dialog is cancelled.
struct Answers {
  std::mutex mutex;
  std::deque<std::optional<FontAnswer>> fonts;
};
Answers& FontAnswers() {
  // Allocated and never deleted, so the queue stays usable during static destruction.
  static auto* a = new Answers;
  return *a;
}

// The outer optional is empty when nothing is queued; the inner one is empty when the queued
// answer is a cancel.
std::optional<std::optional<FontAnswer>> TakeAnswer() {
  auto& a = FontAnswers();
  std::lock_guard lock(a.mutex);
  if (a.fonts.empty()) return std::nullopt;
  auto answer = a.fonts.front();
  a.fonts.pop_front();
  return answer;
}

// Converts a 96 dpi pixel height to points, ignoring its sign. For example, lfHeight -16 gives
// 16*72/96 = 12, and 15 gives 11.25, rounded to 11.
int PointsOf(const LOGFONT& lf) {
  LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  return static_cast<int>(std::lround(h * 72.0 / 96.0));
}

class FontDialog {
 public:
  explicit FontDialog(const CHOOSEFONT& cf) : cf_(cf) {
    // The caller's font is used as the starting point only when CF_INITTOLOGFONTSTRUCT is set.
    if (cf.lpLogFont && (cf.Flags & CF_INITTOLOGFONTSTRUCT)) font_ = *cf.lpLogFont;
  }
  ~FontDialog() { UnbindWndProc(proc_); }
  WNDPROC proc() const { return proc_; }
  const LOGFONT& font() const { return font_; }
  int points() const { return points_; }

 private:
  // Only OK and Cancel are handled. EndDialog returns 1 for OK and 0 for Cancel, and ChooseFont
  // accepts only 1.
  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM) {
    auto* d = static_cast<FontDialog*>(self);
    if (msg == WM_INITDIALOG) {
      d->Fill(h);
      return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
      if (LOWORD(w) == IDOK) d->Take(h);
      EndDialog(h, LOWORD(w) == IDOK);
      return TRUE;
    }
    return FALSE;
  }

  // An inverted range (min above max) is ignored, so every size is offered.
  bool LimitsSize() const { return (cf_.Flags & CF_LIMITSIZE) && cf_.nSizeMin <= cf_.nSizeMax; }

  // A face or size it does not offer is replaced by the nearest it does.
  void Fill(HWND h) {
    for (const char* face : kFaces)
      SendDlgItemMessage(h, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    // A face missing from the list falls back to Arial before it is shown.
    if (SendDlgItemMessage(h, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(font_.lfFaceName)) == CB_ERR)
      std::strcpy(font_.lfFaceName, "Arial");
    SetDlgItemText(h, kFace, font_.lfFaceName);
    // Worked example: wanted 13 with no limits selects the index of 12. Wanted 4 matches nothing,
    // so best keeps the first index, which is 6.
    int wanted = PointsOf(font_), best = -1;
    for (int size : kSizes) {
      if (LimitsSize() && (size < cf_.nSizeMin || size > cf_.nSizeMax)) continue;
      std::string s = std::to_string(size);
      LRESULT i =
          SendDlgItemMessage(h, kSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
      // The largest size not above the wanted one, else the smallest.
      if (best < 0 || size <= wanted) best = static_cast<int>(i);
    }
    // If the limits filter out every size, best stays -1 and index 0 is sent instead.
    SendDlgItemMessage(h, kSize, CB_SETCURSEL, static_cast<WPARAM>(std::max(best, 0)), 0);
    CheckDlgButton(h, kBold, font_.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(h, kItalic, font_.lfItalic ? BST_CHECKED : BST_UNCHECKED);
  }

  void Take(HWND h) {
    std::string face = GetDlgItemText(h, kFace);
    std::strncpy(font_.lfFaceName, face.c_str(), sizeof font_.lfFaceName - 1);
    char size[8] = {};
    LRESULT i = SendDlgItemMessage(h, kSize, CB_GETCURSEL, 0, 0);
    SendDlgItemMessage(h, kSize, CB_GETLBTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(size));
    points_ = std::atoi(size);
    // Points go back to a negative (em) pixel height at 96 dpi, the inverse of PointsOf: 12 points
    // gives -16.
    font_.lfHeight = -MulDiv(points_, 96, 72);
    font_.lfWidth = 0;
    font_.lfWeight = IsDlgButtonChecked(h, kBold) == BST_CHECKED ? FW_BOLD : FW_NORMAL;
    font_.lfItalic = IsDlgButtonChecked(h, kItalic) == BST_CHECKED;
  }

  CHOOSEFONT cf_;
  LOGFONT font_;
  int points_ = 0;
  // Member order matters: binding_ must be initialised before proc_ binds it.
  WndProcBinding binding_{this, &FontDialog::Proc};
  WNDPROC proc_ = BindWndProc(&binding_);
};

// Chooses the answer in the shown dialog; an answer the dialog does not offer cancels it.
bool Choose(HWND h, const FontAnswer& a) {
  std::string size = std::to_string(a.points);
  // Both the face and the size must match a list entry exactly. Otherwise Choose returns false and
  // the dialog is cancelled.
  bool offered = SendDlgItemMessage(h, kFace, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(a.face.c_str())) != CB_ERR &&
                 SendDlgItemMessage(h, kSize, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(size.c_str())) != CB_ERR;
  if (!offered) return false;
  SetDlgItemText(h, kFace, a.face);
  SendDlgItemMessage(h, kSize, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(size.c_str()));
  CheckDlgButton(h, kBold, a.bold ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(h, kItalic, a.italic ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

}  // namespace

// Queues one answer for the next ChooseFont call. Passing nullopt makes that dialog cancel.
void PrepareFontAnswer(std::optional<FontAnswer> font) {
  auto& a = FontAnswers();
  std::lock_guard lock(a.mutex);
  a.fonts.push_back(std::move(font));
}

// Counts queued answers that no dialog has taken yet.
std::size_t UnusedFontAnswers() {
  auto& a = FontAnswers();
  std::lock_guard lock(a.mutex);
  return a.fonts.size();
}

}  // namespace host::win

using namespace host::win;

BOOL ChooseFont(CHOOSEFONT* cf) {
  // A missing CHOOSEFONT or lpLogFont fails before any answer is taken from the queue.
  if (!cf || !cf->lpLogFont) return FALSE;
  FontDialog dialog(*cf);
  auto answer = TakeAnswer();
  DialogDriver previous;
  int step = 0;
  if (answer) {
    // The driver is installed only when an answer was queued. The step counter makes it act on its
    // first call only, posting OK or Cancel as if the button were clicked.
    previous = SetDialogDriver([&, font = *answer](HWND h) {
      if (step++ > 0) return false;
      bool ok = font && Choose(h, *font);
      PostMessage(h, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
      return true;
    });
  }
  INT_PTR result = DialogBoxIndirectParam(nullptr, &kTemplate, cf->hwndOwner, dialog.proc(), 0);
  // Restores whatever driver was installed before, so nested or later dialogs are unaffected.
  if (answer) SetDialogDriver(std::move(previous));
  if (result != 1) return FALSE;
  *cf->lpLogFont = dialog.font();
  // iPointSize is in tenths of a point: 12 points gives 120.
  cf->iPointSize = dialog.points() * 10;
  return TRUE;
}
