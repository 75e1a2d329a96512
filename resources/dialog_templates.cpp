// The style dialogs' templates, in dialog units of their font; texts are set at start-up.
#include "resources/dialog_templates.h"

#include "platform/combo_box.h"
#include "platform/controls.h"
#include "resources/string_table.h"

namespace {

// Both dialog templates below share this window style.
constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CONTEXTHELP | DS_CENTERMOUSE;
// Group boxes and labels carry no WS_TABSTOP, so keyboard navigation passes over them and stops
// only on check boxes, buttons and lists.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kLabel = WS_VISIBLE;

// Each row gives class, text, style, extended style, position, size and identifier; texts stay
// empty here. Identifiers 101, 402 and 408 to 416 occur in kNoteItems too, so handlers keyed by
// identifier can serve both dialogs. The combo box height of 55 includes the dropped list.
const DialogItemTemplate kMarkerItems[] = {
    {"BUTTON", "", kGroup, 0, 6, 3, 117, 45, 101},
    {"BUTTON", "", kCheck, 0, 25, 17, 10, 10, 112},
    {"BUTTON", "", kCheck, 0, 25, 30, 10, 10, 113},
    {"BUTTON", "", kPush, 0, 35, 15, 70, 14, 102},
    {"BUTTON", "", kPush, 0, 35, 29, 70, 14, 103},
    {"BUTTON", "", kGroup, 0, 6, 48, 117, 46, 402},
    {"BUTTON", "", kCheck, 0, 25, 58, 40, 10, 403},
    {"BUTTON", "", kCheck, 0, 65, 58, 40, 10, 404},
    {"COMBOBOX", "", kList, 0, 25, 79, 80, 55, 405},
    {"STATIC", "", kLabel, 0, 25, 69, 32, 8, 406},
    {"BUTTON", "", kGroup, 0, 6, 94, 116, 38, 407},
    {"STATIC", "", kLabel, 0, 25, 103, 60, 11, 408},
    {"STATIC", "", kLabel, 0, 25, 116, 60, 12, 409},
    {"COMBOBOX", "", kList, 0, 85, 102, 20, 55, 410},
    {"COMBOBOX", "", kList, 0, 85, 115, 20, 55, 411},
    {"BUTTON", "", kGroup, 0, 6, 132, 116, 28, 412},
    {"STATIC", "", WS_VISIBLE | SS_GRAYRECT, 0, 30, 150, 10, 1, 413},
    {"STATIC", "", WS_VISIBLE | SS_GRAYRECT, 0, 90, 150, 10, 1, 414},
    {"BUTTON", "", kDefault, 0, 6, 165, 54, 14, 415},
    {"BUTTON", "", kPush, 0, 62, 165, 60, 14, 416},
};

// The two buttons of the last row span 6 to 60 and 62 to 122, leaving a 6-unit margin on each side
// of the 128-unit width.
const DialogItemTemplate kNoteItems[] = {
    {"BUTTON", "", kGroup, 0, 6, 6, 117, 59, 101},
    {"BUTTON", "", kPush, 0, 25, 18, 80, 14, 102},
    {"STATIC", "", kLabel, 0, 25, 37, 41, 11, 408},
    {"STATIC", "", kLabel, 0, 25, 49, 51, 12, 409},
    {"COMBOBOX", "", kList, 0, 66, 35, 39, 55, 410},
    {"COMBOBOX", "", kList, 0, 76, 49, 29, 55, 411},
    {"BUTTON", "", kGroup, 0, 6, 65, 116, 45, 301},
    {"BUTTON", "", kPush, 0, 25, 76, 80, 14, 302},
    {"BUTTON", "", kPush, 0, 25, 90, 80, 14, 402},
    {"BUTTON", "", kGroup, 0, 6, 111, 116, 52, 412},
    {"STATIC", "", WS_VISIBLE | SS_BLACKFRAME, 0, 24, 123, 37, 32, 303},
    {"STATIC", "", WS_VISIBLE, 0, 62, 134, 41, 20, 304},
    {"BUTTON", "", kDefault, 0, 6, 167, 54, 14, 415},
    {"BUTTON", "", kPush, 0, 62, 167, 60, 14, 416},
};

// The bottom buttons end at 165 + 14 = 179, five units above the 184-unit height; std::size keeps
// the item count in step with the array.
const DialogTemplate kMarkerStyle{
    kDialogStyle,           0, 0, 0, 128, 184, "", "MS Sans Serif", 10, kMarkerItems,
    std::size(kMarkerItems)};
const DialogTemplate kNoteStyle{
    kDialogStyle, 0, 0, 0, 128, 187, "", "MS Sans Serif", 10, kNoteItems, std::size(kNoteItems)};

// Pairs each template identifier with its template for RegisterDialogTable.
const DialogResource kDialogs[] = {{kMarkerStyleTemplate, &kMarkerStyle},
                                   {kNoteStyleTemplate, &kNoteStyle}};

}  // namespace

// The static's initialiser runs once, even when first calls race, so the table is registered a
// single time and later calls answer the cached module.
HINSTANCE DialogModule() {
  static HINSTANCE module = [] {
    HINSTANCE m = ThisModule();
    RegisterDialogTable(m, kDialogs, std::size(kDialogs));
    return m;
  }();
  return module;
}
