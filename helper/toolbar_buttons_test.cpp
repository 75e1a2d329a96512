// The marker's toolbar buttons on a toolbar of their own: inserting them
// where they were left, and the customise dialog's notifications.
#include "helper/toolbar_buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helper/thread_state.h"
#include "host/win/window_testing.h"
#include "platform/menu.h"
#include "settings/margino_opts.h"
#include "tests/support/scoped_prefix.h"

namespace {

// The browser's own commands. The Toolbar constructor inserts the first standardButtons of them,
// and the arrangement test fills each place not taken by a marker button from them, in order.
constexpr int kStandard[] = {101, 102, 103, 104, 105};
// The marker's commands in slot order, the same order as kCommands. Index i here is slot i, config
// value "Btn" + i and bit i of the removal mask below.
constexpr int kOurs[] = {kCmdMarkerPen, kCmdNotePen, kCmdBar};

// A toolbar as the browser has one: five buttons of its own, image lists, an owner.
class Toolbar {
 public:
  // The image lists start empty. After InsertToolbarButtons, each list holds exactly one picture
  // per marker button, because the separator (command 0) adds none.
  explicit Toolbar(std::size_t standardButtons = 5) {
    // The window class is registered once per process by the static initializer; every later
    // Toolbar reuses the atom.
    static const ATOM atom = [] {
      WNDCLASS wc;
      wc.lpszClassName = "ToolbarTestOwner";
      return RegisterClass(&wc);
    }();
    EXPECT_NE(atom, 0);
    owner = CreateWindowEx(0, "ToolbarTestOwner", "", WS_POPUP, 0, 0, 600, 60, nullptr, nullptr,
                           nullptr, nullptr);
    toolbar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_ADJUSTABLE, 0, 0,
                             600, 40, owner, nullptr, nullptr, nullptr);
    // Both lists are 16x16, so AppendIcon loads each icon at that size, taken from
    // ImageList_GetIconSize.
    images = ImageList_Create(16, 16, ILC_COLOR24, 4, 4);
    hot = ImageList_Create(16, 16, ILC_COLOR24, 4, 4);
    SendMessage(toolbar, TB_SETIMAGELIST, 0, static_cast<LPARAM>(HandleValue(images)));
    SendMessage(toolbar, TB_SETHOTIMAGELIST, 0, static_cast<LPARAM>(HandleValue(hot)));
    for (std::size_t i = 0; i < standardButtons; ++i) {
      const int command = kStandard[i];
      TBBUTTON b;
      b.idCommand = command;
      b.fsState = TBSTATE_ENABLED;
      b.iString = -1;
      // An index past the last button appends, as kAtTheEnd does in InsertToolbarButton.
      SendMessage(toolbar, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&b));
    }
  }
  // Destroying the owner also destroys its child toolbar. The toolbar does not free the image
  // lists, so they are destroyed separately.
  ~Toolbar() {
    DestroyWindow(owner);
    ImageList_Destroy(images);
    ImageList_Destroy(hot);
  }
  // The commands in order, 0 for a separator.
  std::vector<int> Commands() const {
    // Separators are reported as 0 whatever their idCommand, so the separator InsertToolbarButtons
    // adds shows up as 0.
    std::vector<int> out;
    const LRESULT n = SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      TBBUTTON b;
      SendMessage(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
      out.push_back(b.fsStyle & TBSTYLE_SEP ? 0 : b.idCommand);
    }
    return out;
  }
  // Empties the toolbar and rebuilds it in the given order, imitating the user's customisation
  // before TBN_TOOLBARCHANGE is sent.
  void Arrange(const std::vector<int>& commands) {
    while (SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0) > 0)
      SendMessage(toolbar, TB_DELETEBUTTON, 0, 0);
    for (int command : commands) {
      TBBUTTON b;
      b.idCommand = command;
      b.fsStyle = command == 0 ? TBSTYLE_SEP : TBSTYLE_BUTTON;
      b.iString = -1;
      SendMessage(toolbar, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&b));
    }
  }
  // Only hdr and iItem are set. The record goes straight to HandleToolbarNotify rather than
  // through the window, and is copied back so a TBN_GETBUTTONINFO answer can be read.
  LRESULT Notify(int code, int item, NMTOOLBAR* out = nullptr) {
    NMTOOLBAR nm;
    nm.hdr = NMHDR{toolbar, 0, code};
    nm.iItem = item;
    const LRESULT r = HandleToolbarNotify(toolbar, &nm.hdr, owner);
    if (out) *out = nm;
    return r;
  }

  HWND owner = nullptr, toolbar = nullptr;
  HIMAGELIST images = nullptr, hot = nullptr;
};

// The stored text of the three positions: "-2" is kNeverSaved and "-1" is kRemoved.
std::vector<std::string> StoredPositions() {
  return {ReadConfigValue("Btn0"), ReadConfigValue("Btn1"), ReadConfigValue("Btn2")};
}

std::size_t CountOf(const std::vector<int>& v, int x) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), x));
}

// Fresh settings leave every slot at kNeverSaved and none of ours on the toolbar, so the separator
// goes in first. Its scratch position is negative, so it lands at the end (index 5), and each
// button follows it at 6, 7 and 8.
TEST(ToolbarButtons, FreshSettingsPutASeparatorAndTheButtonsAtTheEnd) {
  support::testing::ScopedPrefix prefix;
  PrepareToolbarButtons();
  Toolbar t;
  InsertToolbarButtons(t.toolbar, 20000);
  EXPECT_EQ(t.Commands(),
            (std::vector<int>{101, 102, 103, 104, 105, 0, kCmdMarkerPen, kCmdNotePen, kCmdBar}));
  // SaveButtonPositions skips its adjusting loop for negative values, so each -2 is written back
  // unchanged.
  EXPECT_EQ(StoredPositions(), (std::vector<std::string>{"-2", "-2", "-2"}));
  // Each button has its own pictures, normal and hot, and its label.
  EXPECT_EQ(ImageList_GetImageCount(t.images), 3);
  EXPECT_EQ(ImageList_GetImageCount(t.hot), 3);
  for (const ToolbarButtonSlot& s : ThreadToolbarButtons().slots) {
    EXPECT_GE(s.button.iBitmap, 0);
    EXPECT_GE(s.button.iString, 0);
  }
  const auto& slots = ThreadToolbarButtons().slots;
  EXPECT_EQ(slots[0].button.fsStyle, TBSTYLE_CHECK);
  EXPECT_EQ(slots[2].button.fsStyle, TBSTYLE_DROPDOWN);
  // Five browser buttons at 0 to 4 and the separator at 5 put the marker pen at 6 and the note pen
  // at 7.
  EXPECT_EQ(slots[1].toolbarIndex, 7);
}

// Every arrangement of the three buttons among three of the browser's, with
// any of them removed, comes back in a new window as it was left.
TEST(ToolbarButtons, EveryArrangementComesBackInANewWindow) {
  support::testing::ScopedPrefix prefix;
  // Three marker buttons and three browser buttons, from Toolbar(3).
  constexpr int kPlaces = 6;
  int checked = 0;
  // removed runs from 0 to 6, so all seven masks except "all three removed" are tried.
  for (int removed = 0; removed < 7; ++removed) {
    for (int a = 0; a < kPlaces; ++a)
      for (int b = 0; b < kPlaces; ++b)
        for (int c = 0; c < kPlaces; ++c) {
          if (a == b || b == c || a == c) continue;
          std::vector<int> places(kPlaces, 0);
          places[static_cast<std::size_t>(a)] = kOurs[0];
          places[static_cast<std::size_t>(b)] = kOurs[1];
          places[static_cast<std::size_t>(c)] = kOurs[2];
          std::vector<int> arranged;
          std::size_t next = 0;
          for (int p : places) arranged.push_back(p ? p : kStandard[next++]);
          // Bit i of `removed` takes button i off the toolbar.
          for (int i = 0; i < 3; ++i)
            if (removed & (1 << i))
              arranged.erase(std::find(arranged.begin(), arranged.end(), kOurs[i]));
          // The first window only arranges and reports the change. TBN_TOOLBARCHANGE stores each
          // button's index, or -1 (kRemoved) when it is missing, adjusted by SaveButtonPositions.
          PrepareToolbarButtons();
          Toolbar first(3);
          first.Arrange(arranged);
          EXPECT_EQ(first.Notify(TBN_TOOLBARCHANGE, 0), -1);
          PrepareToolbarButtons();
          Toolbar second(3);
          // Example: [bar, 101, marker, 102, note, 103] stores marker 2-1=1 (bar at 0 is before
          // it), note 4-1=3 and bar 0. Inserting in slot order into [101, 102, 103] gives [101, M,
          // 102, 103], then [101, M, 102, N, 103], then [B, 101, M, 102, N, 103].
          InsertToolbarButtons(second.toolbar, 20000);
          // A stored value of -1 or more means firstTime is false, so no separator is added and
          // the list must match exactly.
          ASSERT_EQ(second.Commands(), arranged)
              << "positions " << a << "," << b << "," << c << " removed " << removed;
          ++checked;
        }
  }
  // 7 masks times 6·5·4 = 120 ordered placements.
  EXPECT_EQ(checked, 7 * 120);
}

TEST(ToolbarButtons, StoredPositionsOutOfRangeOrTwiceStillGiveEachButtonOnce) {
  support::testing::ScopedPrefix prefix;
  struct Case {
    const char* label;
    const char* stored[3];
  };
  // The test checks only counts, not order, so each odd stored value need only leave its button on
  // the toolbar once.
  const Case cases[] = {
      {"far beyond the end", {"1000", "99999", "2147483647"}},
      {"all at one place", {"2", "2", "2"}},
      {"below -2", {"-7", "-3", "-2147483648"}},
      {"not numbers", {"x", "", "3z"}},
      {"mixed", {"4", "-1", "4"}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) WriteConfigValue("Btn" + std::to_string(i), c.stored[i]);
    PrepareToolbarButtons();
    Toolbar t;
    InsertToolbarButtons(t.toolbar, 20000);
    const std::vector<int> commands = t.Commands();
    for (int i = 0; i < 3; ++i) {
      // The test expects only the literal "-1" to take a button off.
      const bool removed = std::string(c.stored[i]) == "-1";
      EXPECT_EQ(CountOf(commands, kOurs[i]), removed ? 0u : 1u) << c.label << " button " << i;
    }
    for (int command : kStandard) EXPECT_EQ(CountOf(commands, command), 1u) << c.label;
    // A separator goes in only when all three slots were never saved and none of the buttons is
    // present.
    EXPECT_LE(CountOf(commands, 0), 1u) << c.label;
  }
}

TEST(ToolbarButtons, CustomisationNotifications) {
  support::testing::ScopedPrefix prefix;
  PrepareToolbarButtons();
  Toolbar t;
  InsertToolbarButtons(t.toolbar, 20000);  // ours at 6, 7, 8
  NMTOOLBAR nm;
  // cchText starts at 99 so that the handler's reset to 0 is visible.
  for (int code : {TBN_GETBUTTONINFOA, TBN_GETBUTTONINFOW}) {
    nm.cchText = 99;
    // TBN_GETBUTTONINFO looks slots up by toolbar index, and 7 is the note pen's.
    EXPECT_EQ(t.Notify(code, 7, &nm), 1) << code;
    EXPECT_EQ(nm.tbButton.idCommand, kCmdNotePen);
    EXPECT_EQ(nm.tbButton.fsStyle, TBSTYLE_CHECK);
    EXPECT_EQ(nm.cchText, 0);
    // Index 2 holds browser command 103, which has no slot.
    EXPECT_EQ(t.Notify(code, 2), -1) << "a browser button is the browser's to describe";
  }
  struct Case {
    int code, item;
    LRESULT answer;
  };
  // TBN_QUERYINSERT and TBN_QUERYDELETE match by toolbar index, so kCmdBar used as an index
  // matches nothing. TBN_DELETINGBUTTON matches by command, so 8 is not ours there. 101 is not
  // ours, so no menu opens, and an unknown code gets the default -1.
  const Case cases[] = {
      {TBN_QUERYINSERT, 8, 1},          {TBN_QUERYINSERT, 3, -1},
      {TBN_QUERYDELETE, 6, 1},          {TBN_QUERYDELETE, kCmdBar, -1},
      {TBN_DELETINGBUTTON, kCmdBar, 1}, {TBN_DELETINGBUTTON, 8, -1},
      {TBN_DROPDOWN, 101, -1},          {-799, 7, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(t.Notify(c.code, c.item), c.answer) << c.code;
  // The same pictures at the start and end of a customisation: nothing goes in again.
  EXPECT_EQ(t.Notify(TBN_BEGINADJUST, 0), -1);
  EXPECT_EQ(t.Notify(TBN_ENDADJUST, 0), -1);
  EXPECT_EQ(t.Commands().size(), 9u);
  // A reset forgets the places and writes "never saved"; the buttons still there stay once.
  WriteConfigValue("Btn1", "3");
  // The reset clears the recorded list, so the buttons are inserted again. They are all present,
  // so there is no second separator, and each InsertToolbarButton returns early, keeping
  // kNeverSaved. The stored "3" is overwritten with "-2".
  EXPECT_EQ(t.Notify(TBN_RESET, 0), -1);
  EXPECT_EQ(StoredPositions(), (std::vector<std::string>{"-2", "-2", "-2"}));
  for (int command : kOurs) EXPECT_EQ(CountOf(t.Commands(), command), 1u);
  EXPECT_EQ(CountOf(t.Commands(), 0), 1u) << "one separator";
  // A removed button is described but not on the toolbar, so the dialog offers it.
  WriteConfigValue("Btn0", "-1");
  PrepareToolbarButtons();
  Toolbar other;
  InsertToolbarButtons(other.toolbar, 20000);
  EXPECT_EQ(CountOf(other.Commands(), kCmdMarkerPen), 0u);
  // The slot keeps its description, which TBN_GETBUTTONINFO answers from.
  EXPECT_EQ(ThreadToolbarButtons().slots[0].button.idCommand, kCmdMarkerPen);
}

TEST(ToolbarButtons, TheDropDownShowsTheMenuBelowTheButtonInTheThreadsLanguage) {
  support::testing::ScopedPrefix prefix;
  PrepareToolbarButtons();
  Toolbar t;
  InsertToolbarButtons(t.toolbar, 20000);
  struct Case {
    std::int32_t base;
    std::vector<std::u16string> items;
  };
  const Case cases[] = {
      {20000, {u"Show Marginobar", u"Send Margino via email", u"Online Help"}},
      {30000, {u"Marginobar anzeigen", u"Margino per Email verschicken", u"Online Hilfe"}},
  };
  for (const Case& c : cases) {
    // The test expects the menu's labels to follow the thread's language base.
    CurrentThreadState().languageBase = c.base;
    std::vector<std::u16string> seen;
    // The driver records the menu's items and cancels, so ShowButtonMenu returns without a choice
    // being made.
    host::win::SetMenuDriver([&](host::win::MenuSession& m) {
      seen = m.Items();
      m.Cancel();
    });
    EXPECT_EQ(t.Notify(TBN_DROPDOWN, kCmdBar), 0);
    // Cleared so that a later menu is not handed to a lambda holding this loop's local.
    host::win::SetMenuDriver(nullptr);
    EXPECT_EQ(seen, c.items) << c.base;
  }
  // The state is thread_local and outlives the test, so later tests on this thread need the
  // default base back.
  CurrentThreadState().languageBase = 20000;
}

}  // namespace
