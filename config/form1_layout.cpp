// The form's controls: kinds, parents, positions, first captions and help contexts, in creation
// order.
#include <string>

#include "config/form1.h"
#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"
#include "platform/text.h"
#include "settings/interface_text.h"

namespace {

// One row of the layout. A help context of 0 sets none, so help for that control climbs to its
// parents.
struct ControlLayout {
  TForm1::Control control;
  const char* className;
  int parent;  // a control of the layout, or -1 for the form
  int x, y, width, height;
  const char16_t* text;
  DWORD style;
  DWORD exStyle;
  DWORD helpContext;
};

constexpr int kForm = -1;
// Every button and edit field is a tab stop.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// The order of the rows is the creation order: a later control lies above an
// earlier sibling, and the tab order within each parent follows it.
const ControlLayout kLayout[] = {
    {TForm1::TabControl1, WC_TABCONTROL, kForm, 8, 8, 259, 297, u"", TCS_HOTTRACK | WS_TABSTOP,
     WS_EX_CONTROLPARENT, 0},
    {TForm1::Button1, WC_BUTTON, TForm1::TabControl1, 15, 248, 114, 25, u"Register in IE", kButton,
     0, 0},
    {TForm1::Button3, WC_BUTTON, TForm1::TabControl1, 96, 200, 113, 25, u"Unregister", kButton, 0,
     0},
    {TForm1::Panel1, WC_PANEL, TForm1::TabControl1, 8, 24, 249, 265, u"", 0, WS_EX_CONTROLPARENT,
     0},
    {TForm1::Bevel2, WC_BEVEL, TForm1::Panel1, 8, 112, 225, 9, u"", BVS_BOTTOMLINE, 0, 0},
    {TForm1::Label3, WC_STATIC, TForm1::Panel1, 8, 128, 130, 16, u"Ihr Name / Spitzname:", SS_LEFT,
     0, 0},
    {TForm1::AltColorBut, WC_BUTTON, TForm1::Panel1, 8, 48, 225, 25,
     u"alternativer Textmarkerstil...", kButton, 0, 101},
    {TForm1::ColorBut, WC_BUTTON, TForm1::Panel1, 8, 16, 225, 25, u"Textmarkerstil...", kButton, 0,
     100},
    {TForm1::NotizStyle, WC_BUTTON, TForm1::Panel1, 8, 80, 225, 25, u"Notizstil", kButton, 0, 94},
    {TForm1::Edit2, WC_EDIT, TForm1::Panel1, 8, 144, 225, 24, u"Edit2", kEdit, WS_EX_CLIENTEDGE, 0},
    {TForm1::Panel2, WC_PANEL, TForm1::TabControl1, 332, 24, 249, 265, u"", 0, WS_EX_CONTROLPARENT,
     0},
    {TForm1::Label1, WC_STATIC, TForm1::Panel2, 14, 8, 199, 16, u"Pfad zum speichern der Marginos:",
     SS_LEFT, 0, 0},
    {TForm1::Bevel1, WC_BEVEL, TForm1::Panel2, 6, 86, 241, 10, u"", BVS_BOTTOMLINE, 0, 0},
    {TForm1::Label2, WC_STATIC, TForm1::Panel2, 14, 104, 54, 16, u"Sprache:", SS_LEFT, 0, 0},
    {TForm1::Edit1, WC_EDIT, TForm1::Panel2, 16, 26, 225, 24, u"Edit1", kEdit, WS_EX_CLIENTEDGE,
     96},
    {TForm1::Button2, WC_BUTTON, TForm1::Panel2, 16, 56, 225, 25, u"gespeicherte Inhalte anzeigen",
     kButton, 0, 100},
    {TForm1::Button4, WC_BUTTON, TForm1::Panel2, 16, 56, 225, 25, u"Odnerinhalt anzeigen", kButton,
     0, 96},
    {TForm1::ComboBox1, WC_COMBOBOX, TForm1::Panel2, 16, 120, 225, 24, u"",
     CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 95},
    {TForm1::OKBut, WC_BUTTON, kForm, 8, 344, 81, 25, u"OK", kButton, 0, 97},
    {TForm1::AbortBut, WC_BUTTON, kForm, 96, 344, 81, 25, u"Abbrechen", kButton, 0, 98},
    {TForm1::SaveBut, WC_BUTTON, kForm, 184, 344, 83, 25, u"Übernehmen", kButton | WS_DISABLED, 0,
     99},
    {TForm1::ResetAllBut, WC_BUTTON, kForm, 24, 312, 225, 25, u"alle Einstellungen zurücksetzen",
     kButton, 0, 102},
};

// Two rows of the language list below the field.
constexpr int kDropDownCount = 2, kItemHeight = 16;

// Replaces the caption of an existing tab.
void SetTabText(HWND tabs, int index, const std::string& text) {
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessage(tabs, TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// The converted text must stay alive until SendMessage returns, so it is held in a local.
void InsertTab(HWND tabs, int index, const char16_t* text) {
  std::string ansi = WideToAnsi(text);
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = ansi.data();
  SendMessage(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// A parent is looked up by its Item, so each parent's row must come before its children's. A later
// row's handle is still null at that point.
void TForm1::CreateControls() {
  for (const ControlLayout& c : kLayout) {
    HWND parent = c.parent == kForm ? form_ : Item(static_cast<Control>(c.parent));
    // A combo box's height includes its drop-down list: 24 + 2 × 16 = 56.
    int height = c.control == ComboBox1 ? c.height + kDropDownCount * kItemHeight : c.height;
    // The control's identifier comes from its Control value, for example Edit1 (14) becomes 114,
    // which Command matches.
    HWND h = CreateWindowEx(c.exStyle, c.className, WideToAnsi(c.text),
                            WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.width, height, parent,
                            HandleFromValue<HMENU>(static_cast<std::uintptr_t>(IdOf(c.control))),
                            nullptr, nullptr);
    items_[static_cast<std::size_t>(c.control)] = h;
    // Placing each new control at the top keeps later rows above earlier siblings.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Every control uses the form's font without redrawing. The form keeps ownership of it and
    // deletes it.
    SendMessage(h, WM_SETFONT, HandleValue(font_), FALSE);
    if (c.helpContext) SetWindowContextHelpId(h, c.helpContext);
  }
  // The tabs get their first captions here; SetCaptions replaces them for the chosen language.
  InsertTab(Item(TabControl1), 0, u"Stile");
  InsertTab(Item(TabControl1), 1, u"System");
  HWND combo = Item(ComboBox1);
  // A wParam of 0 sets the height of the list's items, not of the field.
  SendMessage(combo, CB_SETITEMHEIGHT, 0, kItemHeight);
  // With CBS_SORT the list is kept in alphabetical order, whatever the order of adding.
  for (const char* language : {"Deutsch", "English"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language));
}

// Each text is the language base plus an offset, so every language keeps its texts at the same
// offsets. Offset 100, for example, is the form's title.
void TForm1::SetCaptions() {
  auto text = [this](int offset) {
    return WideToAnsi(LoadInterfaceText(static_cast<UINT>(languageBase + offset)));
  };
  SetWindowText(form_, text(100));
  SetTabText(Item(TabControl1), 0, text(101));
  SetTabText(Item(TabControl1), 1, text(102));
  const std::pair<Control, int> captions[] = {
      {OKBut, 103},    {AbortBut, 104},    {SaveBut, 105},    {ResetAllBut, 106},
      {ColorBut, 107}, {AltColorBut, 108}, {NotizStyle, 109}, {Label1, 110},
      {Button4, 111},  {Label2, 112},      {Label3, 113},
  };
  // Controls missing from this table, such as Button1, Button2, Button3 and the edit fields, keep
  // the captions they were created with.
  for (const auto& [control, offset] : captions) SetWindowText(Item(control), text(offset));
  // Labels take the width of their text, whatever the language.
  for (Control label : {Label1, Label2, Label3}) {
    HWND h = Item(label);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(font_));
    SIZE size{};
    // The width is measured with the form's font, and the label's current height is kept.
    GetTextExtentPoint32W(dc, GetWindowTextW(h), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    RECT r;
    GetClientRect(h, &r);
    SetWindowPos(h, nullptr, 0, 0, size.cx, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
