// The combo box: its list, sorting and searching, the editable field, the drop-down by mouse and
// keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win/window_testing.h"
#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

using host::win::ClickAt;
using host::win::PressKey;
using host::win::PumpMessages;

// A top-level window holding one combo box, logging the notifications it sends.
struct Host {
  // Each notification code the combo box sends through WM_COMMAND, in arrival order. Tests clear
  // it before the steps they check, so that earlier notifications do not count.
  std::vector<WORD> notes;
  // proc is built from binding in its initialiser. binding must stay declared above it, because
  // members are initialised in declaration order.
  WndProcBinding binding{this, &Host::Proc};
  WNDPROC proc = BindWndProc(&binding);
  HWND hwnd = nullptr, combo = nullptr;

  // The host is a 300 by 200 pop-up at screen (100, 100). The combo box sits at (10, 10) inside it
  // with control ID 95, which Proc filters on. The combo box is made 120 pixels tall, which is the
  // height its list room comes from.
  explicit Host(DWORD style) {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ComboHost";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "ComboHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                          nullptr, nullptr, nullptr);
    combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10,
                           150, 120, hwnd, HandleFromValue<HMENU>(95), nullptr, nullptr);
    // The combo box needs keyboard focus before PressKey and TypeText reach it. Pumping delivers
    // the focus traffic before any test starts.
    SetFocus(combo);
    PumpMessages();
  }
  // The window goes first while its procedure is still bound, because destruction still sends it
  // messages. Only then are the class and the binding released.
  ~Host() {
    DestroyWindow(hwnd);
    UnregisterClass("ComboHost", nullptr);
    UnbindWndProc(proc);
  }
  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Focus comings and goings are left out: the tests follow choices.
    if (msg == WM_COMMAND && LOWORD(w) == 95 && HIWORD(w) != CBN_SETFOCUS &&
        HIWORD(w) != CBN_KILLFOCUS)
      static_cast<Host*>(self)->notes.push_back(HIWORD(w));
    return DefWindowProc(h, msg, w, l);
  }
  // A string argument travels as the LPARAM. Messages that take no text leave it null.
  LRESULT Send(UINT msg, WPARAM w = 0, const char* text = nullptr) {
    return SendMessage(combo, msg, w, reinterpret_cast<LPARAM>(text));
  }
  // Reads the items in index order through CB_GETLBTEXT, asking CB_GETCOUNT again on each round.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    char buf[64];
    for (LRESULT i = 0; i < Send(CB_GETCOUNT); ++i) {
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  bool Noted(WORD code) const { return std::find(notes.begin(), notes.end(), code) != notes.end(); }
};

TEST(ComboBox, SortedListsKeepTheirItemsInOrderAndSearchWithoutRegardToCase) {
  struct Case {
    const char* name;
    DWORD style;
    std::vector<std::string> items;
  };
  // Both cases add the same three strings in the order English, english2, Deutsch. The sorted
  // style expects them reordered, with "English" ahead of its longer twin. The unsorted one keeps
  // the order of adding.
  const Case cases[] = {
      {"sorted", CBS_DROPDOWN | CBS_SORT, {"Deutsch", "English", "english2"}},
      {"unsorted", CBS_DROPDOWNLIST, {"English", "english2", "Deutsch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.style);
    for (const char* s : {"English", "english2", "Deutsch"}) host.Send(CB_ADDSTRING, 0, s);
    EXPECT_EQ(host.Items(), c.items);
    // A start of -1 searches the whole list. "DEUTSCH" still finds "Deutsch", so the match ignores
    // case. The index lands on "Deutsch" in either order: 0 when sorted, 2 when not.
    LRESULT deutsch = host.Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "DEUTSCH");
    EXPECT_EQ(c.items[static_cast<std::size_t>(deutsch)], "Deutsch");
    // An exact search refuses a mere prefix, while CB_FINDSTRING accepts "Engl" as the start of an
    // item.
    EXPECT_EQ(host.Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "Engl"), CB_ERR);
    EXPECT_NE(host.Send(CB_FINDSTRING, static_cast<WPARAM>(-1), "Engl"), CB_ERR);
    // Index 7 lies past the three items, so the call fails and no selection is left behind.
    EXPECT_EQ(host.Send(CB_SETCURSEL, 7), CB_ERR);
    EXPECT_EQ(host.Send(CB_GETCURSEL), CB_ERR);
  }
}

TEST(ComboBox, TheEditableFieldHoldsAnyTextAndAChoiceReplacesIt) {
  Host host(CBS_DROPDOWN | CBS_SORT);
  host.Send(CB_ADDSTRING, 0, "Deutsch");
  host.Send(CB_ADDSTRING, 0, "English");
  // An editable field accepts text that matches no item.
  SetWindowText(host.combo, "Klingonisch");
  EXPECT_EQ(GetWindowText(host.combo), "Klingonisch");
  // Index 0 is "Deutsch" once sorted, and choosing it overwrites the typed text.
  host.Send(CB_SETCURSEL, 0);
  EXPECT_EQ(GetWindowText(host.combo), "Deutsch");
  // Notes are cleared here so that only the typing's notifications are checked.
  host.notes.clear();
  host::win::TypeText(u"x");
  PumpMessages();
  EXPECT_EQ(GetWindowText(host.combo), "x") << "a chosen item's text is selected whole";
  EXPECT_TRUE(host.Noted(CBN_EDITCHANGE));
}

TEST(ComboBox, ADropDownListShowsOnlyItsItems) {
  Host host(CBS_DROPDOWNLIST);
  host.Send(CB_ADDSTRING, 0, "none");
  host.Send(CB_ADDSTRING, 0, "underline");
  // A list without an edit field refuses text that names no item. Text naming an item selects that
  // item, here index 1.
  EXPECT_FALSE(SetWindowText(host.combo, "bold"));
  EXPECT_EQ(host.Send(CB_GETCURSEL), CB_ERR);
  EXPECT_TRUE(SetWindowText(host.combo, "underline"));
  EXPECT_EQ(host.Send(CB_GETCURSEL), 1);
}

TEST(ComboBox, TheMouseOpensTheListAndChoosesAnItem) {
  Host host(CBS_DROPDOWNLIST);
  // Five items with the middle one, "0", selected.
  for (const char* s : {"-2", "-1", "0", "+1", "+2"}) host.Send(CB_ADDSTRING, 0, s);
  host.Send(CB_SETCURSEL, 2);
  RECT field;
  GetWindowRect(host.combo, &field);
  // The row height is read from the control, so the click positions below follow whatever it uses.
  int itemHeight = static_cast<int>(host.Send(CB_GETITEMHEIGHT));
  // A press 5 pixels in from the field's top right corner opens the list.
  ClickAt(field.right - 5, field.top + 5);
  PumpMessages();
  ASSERT_TRUE(host.Send(CB_GETDROPPEDSTATE));
  // The fourth row of the list under the field.
  ClickAt(field.left + 10, field.bottom + 1 + 3 * itemHeight + itemHeight / 2);
  PumpMessages();
  EXPECT_FALSE(host.Send(CB_GETDROPPEDSTATE));
  EXPECT_EQ(host.Send(CB_GETCURSEL), 3);
  // CBN_DROPDOWN comes on opening. On release, CBN_SELCHANGE comes before CBN_CLOSEUP.
  EXPECT_EQ(host.notes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
  // The list never takes focus, so the combo box still has it after the choice.
  EXPECT_EQ(GetFocus(), host.combo);
  // A press outside closes the list and changes nothing.
  host.notes.clear();
  ClickAt(field.right - 5, field.top + 5);
  PumpMessages();
  // (290, 190) is inside the host window but outside the list. The press closes the list with no
  // CBN_SELCHANGE.
  ClickAt(290, 190);
  PumpMessages();
  EXPECT_FALSE(host.Send(CB_GETDROPPEDSTATE));
  EXPECT_EQ(host.Send(CB_GETCURSEL), 3);
  EXPECT_EQ(host.notes, (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP}));
}

TEST(ComboBox, ArrowKeysChangeTheSelectionAndAnOpenListTakesEnter) {
  Host host(CBS_DROPDOWNLIST);
  for (const char* s : {"solid", "dotted", "dashed", "double"}) host.Send(CB_ADDSTRING, 0, s);
  host.Send(CB_SETCURSEL, 0);
  // With the list closed, the down arrow moves the selection itself, from 0 to 1, and notifies at
  // once.
  PressKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(host.Send(CB_GETCURSEL), 1);
  EXPECT_EQ(host.notes, (std::vector<WORD>{CBN_SELCHANGE}));
  host.Send(CB_SHOWDROPDOWN, TRUE);
  // While open, the control asks for every key, so Enter reaches it instead of the dialog.
  EXPECT_EQ(SendMessage(host.combo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
  // The two presses move only the highlight, from 1 to 3.
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(host.Send(CB_GETCURSEL), 1) << "an open list moves only its highlight";
  // Enter closes the list and turns the highlighted item 3 into the selection.
  PressKey(VK_RETURN);
  PumpMessages();
  EXPECT_FALSE(host.Send(CB_GETDROPPEDSTATE));
  EXPECT_EQ(host.Send(CB_GETCURSEL), 3);
}

TEST(ComboBox, TheItemHeightSetsTheFieldAndTheRestIsTheListsRoom) {
  Host host(CBS_DROPDOWN | CBS_SORT);
  // wParam -1 addresses the field rather than a list item. Setting 16 gives a window 22 pixels
  // tall, 6 more than the item height.
  host.Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), reinterpret_cast<const char*>(16));
  RECT r;
  GetWindowRect(host.combo, &r);
  EXPECT_EQ(r.bottom - r.top, 22);
  EXPECT_EQ(host.Send(CB_GETITEMHEIGHT), 16);
  // A height of 0 for list items is refused.
  EXPECT_EQ(host.Send(CB_SETITEMHEIGHT, 0, reinterpret_cast<const char*>(0)), CB_ERR);
}

}  // namespace
