// Menus: the handle table, items, and tracking a popup menu through a scripted driver.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "host/win/menu_window.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "platform/menu.h"
#include "platform/text.h"

namespace host::win {

namespace {

// One entry of a menu. Lookups by command never match an item whose sub is set; they search inside
// sub instead, so a popup item is reached only by position.
struct Item {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  UINT_PTR data = 0;
  std::string text;  // ANSI
};

struct Menu {
  std::vector<Item> items;
};

// State shared by every thread: the table from handle value to menu, the next handle value to hand
// out and one record per tracked menu. The functions below lock mutex before touching table or
// log; it is recursive, so a thread that already holds it can lock it again without deadlock.
struct Menus {
  std::recursive_mutex mutex;
  std::map<std::uintptr_t, std::shared_ptr<Menu>> table;
  // Handles are issued upward from here in steps of 4, so no two menus created in a run share a
  // value and a destroyed handle stays dead.
  std::uintptr_t next = 0x50010;
  std::vector<MenuRecord> log;
};

// Created on first use and never deleted, so the table stays reachable for calls made at any point
// of the program's life.
Menus& M() {
  static Menus* m = new Menus;
  return *m;
}

// The driver of this thread that TrackPopupMenu runs against each session; an empty one means no
// driver.
thread_local MenuDriver tDriver;

// The one lookup of a menu handle: null for a dead or foreign handle.
Menu* FindMenu(HMENU h) {
  // Callers hold the mutex; the pointer is into a shared_ptr owned by the table and is valid only
  // until the menu is erased.
  auto it = M().table.find(HandleValue(h));
  return it == M().table.end() ? nullptr : it->second.get();
}

// Finds an item by position, or by command in the menu and its submenus.
Item* FindItem(HMENU h, UINT item, bool byPosition, Menu** owner = nullptr,
               std::size_t* index = nullptr) {
  Menu* m = FindMenu(h);
  if (!m) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  // By position only this menu is searched; owner and index are filled only on success.
  if (byPosition) {
    if (item >= m->items.size()) {
      SetError(ERROR_MENU_ITEM_NOT_FOUND);
      return nullptr;
    }
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  // By command the search is depth first in item order: each plain item is compared, and each
  // submenu is searched before the next item, so the first match in that order wins. owner and
  // index then name the menu that holds the item, which may be a submenu: command 50 as the first
  // item of a submenu reports that submenu and index 0.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!it.sub && it.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
    // A submenu that is the menu itself is skipped so the search does not recurse into it forever.
    if (it.sub && it.sub != h) {
      if (Item* found = FindItem(it.sub, item, false, owner, index)) return found;
    }
  }
  // Also reached when only a submenu search failed; that search already set the same error.
  SetError(ERROR_MENU_ITEM_NOT_FOUND);
  return nullptr;
}

// Destroys a menu and, recursively, its submenus; the caller holds the mutex. depth stops the
// recursion after 33 levels.
void DestroyMenuLocked(HMENU h, int depth = 0) {
  auto it = M().table.find(HandleValue(h));
  if (it == M().table.end() || depth > 32) return;
  // The shared_ptr is copied before the erase so the menu and its items stay alive while the loop
  // walks them; erasing first also means a submenu reached a second time is no longer found and is
  // skipped.
  auto menu = it->second;
  M().table.erase(it);
  for (auto& item : menu->items)
    if (item.sub) DestroyMenuLocked(item.sub, depth + 1);
}

// The MF_ flags an item reports in WM_MENUSELECT and GetMenuState: separator, grayed, disabled and
// checked bits, plus MF_POPUP for an item with a submenu.
UINT FlagsOf(const Item& it) {
  return (it.type & MFT_SEPARATOR) | (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
         (it.sub ? MF_POPUP : 0);
}

// Each & that has a character after it is dropped and that character kept as is: "Save &As" gives
// "Save As", "A&&B" gives "A&B", and a trailing & stays.
std::string StripPrefix(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// The item texts as the driver sees them: separators as "-", other texts widened with their
// ampersands kept.
std::vector<std::u16string> Texts(HMENU h) {
  std::lock_guard lock(M().mutex);
  std::vector<std::u16string> out;
  if (Menu* m = FindMenu(h))
    for (auto& it : m->items) out.push_back((it.type & MFT_SEPARATOR) ? u"-" : AnsiToWide(it.text));
  return out;
}

// What the menu's window shows of its items.
std::vector<MenuLine> Lines(HMENU h) {
  std::lock_guard lock(M().mutex);
  std::vector<MenuLine> out;
  // A dead handle gives no lines; here ampersands are stripped, and an item counts as grayed when
  // either MF_GRAYED or MF_DISABLED is set.
  if (Menu* m = FindMenu(h))
    for (auto& it : m->items)
      out.push_back({.text = AnsiToWide(StripPrefix(it.text)),
                     .separator = (it.type & MFT_SEPARATOR) != 0,
                     .grayed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0,
                     .popup = it.sub != nullptr});
  return out;
}

// One tracking of a popup menu, handed to the driver. open_, highlighted_ and windows_ hold one
// entry per open level, root first, so back() is always the innermost menu, the one every lookup
// by text searches. Once Close has run, every lookup by text fails and the lists come back empty.
class Session : public MenuSession {
 public:
  // The menu shows at `at` once its owner has prepared it.
  Session(HMENU root, HWND owner, bool notify, POINT at) : owner_(owner), notify_(notify) {
    // The root starts with nothing highlighted.
    open_.push_back(root);
    highlighted_.push_back(-1);
    windows_.push_back(ShowMenuWindow(Lines(root), at));
  }

  bool Highlight(std::u16string_view text) override {
    int pos;
    Item item;
    // Fails for text not in the innermost menu, and always after the menu has closed.
    if (!Find(text, &pos, &item)) return false;
    // The platform tells of a highlight only when it moves to another item.
    if (highlighted_.back() == pos) return true;
    highlighted_.back() = pos;
    HighlightMenuLine(windows_.back(), pos);
    // The low word of wParam carries the position for a popup item and the command for others, the
    // high word the item's flags with MF_HILITE; lParam is the innermost menu. For the popup at
    // position 3 that is 3 with MF_HILITE | MF_POPUP.
    if (notify_)
      SendMessage(owner_, WM_MENUSELECT,
                  MAKEWPARAM(static_cast<WORD>(item.sub ? static_cast<UINT>(pos) : item.id),
                             static_cast<WORD>(FlagsOf(item) | MF_HILITE)),
                  static_cast<LPARAM>(HandleValue(open_.back())));
    return true;
  }

  bool Open(std::u16string_view text) override {
    int pos;
    Item item;
    // Opens only an item that has a submenu whose handle is still alive.
    if (!Find(text, &pos, &item) || !item.sub || !IsMenu(item.sub)) return false;
    // The item is highlighted first, so its WM_MENUSELECT goes out before the submenu's init.
    Highlight(text);
    // Taken from the parent's window before the push, while windows_.back() is still that window.
    const POINT corner = SubmenuCorner(windows_.back(), pos);
    open_.push_back(item.sub);
    highlighted_.push_back(-1);
    // WM_INITMENUPOPUP goes out before the submenu's window is built, so items the owner changes
    // in its handler are already in the lines shown; its lParam's low word is the item's position
    // in the parent.
    if (notify_)
      SendMessage(owner_, WM_INITMENUPOPUP, HandleValue(item.sub),
                  MAKELPARAM(static_cast<WORD>(pos), 0));
    windows_.push_back(ShowMenuWindow(Lines(item.sub), corner));
    return true;
  }

  bool Choose(std::u16string_view text) override {
    int pos;
    Item item;
    if (!Find(text, &pos, &item)) return false;
    // Choosing a popup item opens it, and the menu stays open.
    if (item.sub) return Open(text);
    // The highlight comes before the check, so a grayed item is still highlighted and announced
    // although it cannot be chosen.
    Highlight(text);
    // A disabled item or a separator cannot be chosen: the menu stays open.
    if ((item.type & MFT_SEPARATOR) || (item.state & (MF_GRAYED | MF_DISABLED))) return false;
    chosen_ = item.id;
    // Closing here sends the uninit messages and the final WM_MENUSELECT before TrackPopupMenu
    // posts the command.
    Close();
    return true;
  }

  void Cancel() override { Close(); }

  void MoveMouse(int x, int y) override {
    // The position is read back rather than taken from x and y, so the hit test goes to where the
    // cursor actually is.
    SetCursorPos(x, y);
    POINT p;
    GetCursorPos(&p);
    // Outside the menu the pointer is hit-tested as usual.
    if (HWND under = WindowFromPoint(p))
      SendMessage(under, WM_NCHITTEST, 0,
                  MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }

  std::vector<std::u16string> Items() const override {
    return closed_ ? std::vector<std::u16string>{} : Texts(open_.back());
  }

  // One flag per item of the innermost menu, true for grayed or disabled; empty once closed or for
  // a dead handle.
  std::vector<bool> Grayed() const override {
    std::vector<bool> out;
    std::lock_guard lock(M().mutex);
    if (Menu* m = closed_ ? nullptr : FindMenu(open_.back()))
      for (auto& it : m->items) out.push_back((it.state & (MF_GRAYED | MF_DISABLED)) != 0);
    return out;
  }

  // Closes every open menu, innermost first, then tells that the menu is
  // gone (WM_MENUSELECT with 0xFFFF and no menu), as the platform does.
  void Close() {
    // Runs once: the call TrackPopupMenu makes after the driver does nothing when the driver
    // already chose or cancelled.
    if (closed_) return;
    closed_ = true;
    // Counts down from the innermost level; a window already destroyed is skipped, but its menu
    // still gets WM_UNINITMENUPOPUP.
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (IsWindow(windows_[i])) DestroyWindow(windows_[i]);
      if (notify_) SendMessage(owner_, WM_UNINITMENUPOPUP, HandleValue(open_[i]), 0);
    }
    if (notify_) SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  }

  std::vector<HWND> Windows() const override { return closed_ ? std::vector<HWND>{} : windows_; }

  // The command of the chosen item, 0 when nothing was chosen.
  UINT chosen() const { return chosen_; }

 private:
  // Both sides are compared with ampersands stripped, so "Note" and "&Note" find the same item; a
  // separator matches only "-", and among duplicate texts the first wins. The item is copied out
  // so the caller keeps no pointer into the table once the lock is released.
  bool Find(std::u16string_view text, int* pos, Item* out) {
    if (closed_) return false;
    std::string want = StripPrefix(WideToAnsi(text));
    std::lock_guard lock(M().mutex);
    Menu* m = FindMenu(open_.back());
    if (!m) return false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      const Item& it = m->items[i];
      if ((it.type & MFT_SEPARATOR) ? text == u"-" : StripPrefix(it.text) == want) {
        *pos = static_cast<int>(i);
        *out = it;
        return true;
      }
    }
    return false;
  }

  // Every message this session sends to owner_ is guarded by notify_, which is false under
  // TPM_NONOTIFY.
  HWND owner_;
  bool notify_;
  std::vector<HMENU> open_;
  // The position highlighted in each open menu; -1 for none.
  std::vector<int> highlighted_;
  // The window each open menu shows in.
  std::vector<HWND> windows_;
  UINT chosen_ = 0;
  bool closed_ = false;
};

}  // namespace

// Sets the driver for this thread only and returns the one it replaces, so a caller can restore
// it.
MenuDriver SetMenuDriver(MenuDriver driver) { return std::exchange(tDriver, std::move(driver)); }

// A copy taken under the lock.
std::vector<MenuRecord> MenuLog() {
  std::lock_guard lock(M().mutex);
  return M().log;
}

void ClearMenuLog() {
  std::lock_guard lock(M().mutex);
  M().log.clear();
}

}  // namespace host::win

using namespace host::win;

namespace {
// A new menu starts empty; CreateMenu and CreatePopupMenu both come here, so the two kinds are not
// told apart.
HMENU NewMenu() {
  std::lock_guard lock(M().mutex);
  HMENU h = HandleFromValue<HMENU>(M().next);
  M().next += 4;
  M().table[HandleValue(h)] = std::make_shared<Menu>();
  return h;
}

// Makes an item from the MF_ flags of InsertMenu and AppendMenu.
Item ItemFromFlags(UINT flags, UINT_PTR id, std::string_view text) {
  Item it;
  // For MF_POPUP the id is a menu handle value and becomes sub, leaving id 0; otherwise it is the
  // command, separators included.
  it.type = flags & MF_SEPARATOR;
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if (flags & MF_POPUP)
    it.sub = HandleFromValue<HMENU>(id);
  else
    it.id = static_cast<UINT>(id);
  // A separator keeps no text.
  if (!(flags & MF_SEPARATOR)) it.text = text;
  return it;
}

BOOL InsertItem(HMENU menu, UINT item, bool byPosition, Item it) {
  std::lock_guard lock(M().mutex);
  Menu* m = FindMenu(menu);
  if (!m) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // A popup item is refused when its submenu is dead or is the menu itself.
  if (it.sub && (!FindMenu(it.sub) || it.sub == menu)) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (byPosition) {
    // Positions past the end append: AppendMenu passes -1, which as a UINT is the largest value.
    std::size_t pos = std::min<std::size_t>(item, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(it));
    return TRUE;
  }
  // By command the new item goes before the found one, in whichever menu holds it: inserting
  // before 11 in [Textmark, Back, -, Delete textmark, -, Select all] puts it at index 5.
  Menu* owner;
  std::size_t index;
  if (!FindItem(menu, item, false, &owner, &index)) return FALSE;
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}
}  // namespace

HMENU CreatePopupMenu() { return NewMenu(); }
HMENU CreateMenu() { return NewMenu(); }

// Its submenus are destroyed with it, so their handles turn dead as well.
BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lock(M().mutex);
  if (!FindMenu(menu)) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  DestroyMenuLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard lock(M().mutex);
  return FindMenu(menu) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(M().mutex);
  Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// -1 for a negative position, a bad handle or position, or an item with a submenu.
UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lock(M().mutex);
  Item* it = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  return it && !it->sub ? it->id : static_cast<UINT>(-1);
}

// Null both on failure and for an item without a submenu.
HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lock(M().mutex);
  Item* it = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  return it ? it->sub : nullptr;
}

BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, std::string_view text) {
  // MF_BYPOSITION decides how item is read; without it, item is a command searched through
  // submenus.
  return InsertItem(menu, item, flags & MF_BYPOSITION, ItemFromFlags(flags, id, text));
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, std::string_view text) {
  return InsertItem(menu, static_cast<UINT>(-1), true, ItemFromFlags(flags, id, text));
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  if (!info) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return FALSE;
  }
  Item it;
  // Only fields whose mask bit is set are taken, the rest keep Item's defaults; a separator given
  // MIIM_ID keeps that id.
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info->fType & MFT_SEPARATOR;
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  // Text is taken only for a non-separator with a non-null string.
  if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && !(it.type & MFT_SEPARATOR) && info->dwTypeData)
    it.text = info->dwTypeData;
  return InsertItem(menu, item, byPosition, std::move(it));
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
  if (!info) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return FALSE;
  }
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, byPosition);
  if (!it) return FALSE;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
  if (info->fMask & MIIM_STATE) info->fState = it->state;
  if (info->fMask & MIIM_ID) info->wID = it->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch comes in as the buffer room and goes out as the text length without terminator, 0 for a
    // separator; at most room characters are copied and a terminator written after them.
    UINT room = info->cch;
    info->cch = (it->type & MFT_SEPARATOR) ? 0 : static_cast<UINT>(it->text.size());
    if (info->dwTypeData && room > 0 && !(it->type & MFT_SEPARATOR)) {
      std::size_t n = std::min<std::size_t>(it->text.size(), room);
      std::memcpy(info->dwTypeData, it->text.data(), n);
      info->dwTypeData[n] = '\0';
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  // Updates the item in place under the lock; fields whose mask bit is clear keep their values.
  if (!info) return FALSE;
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, byPosition);
  if (!it) return FALSE;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it->type = info->fType & MFT_SEPARATOR;
  if (info->fMask & MIIM_STATE) it->state = info->fState;
  if (info->fMask & MIIM_ID) it->id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it->sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
  if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData) it->text = info->dwTypeData;
  return TRUE;
}

namespace {
// Removes the item from whichever menu holds it, a submenu included when searched by command. The
// submenu handle is read before the erase; DeleteMenu then destroys that submenu while RemoveMenu
// leaves it alive.
BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroySub) {
  std::lock_guard lock(M().mutex);
  Menu* owner;
  std::size_t index;
  if (!FindItem(menu, item, flags & MF_BYPOSITION, &owner, &index)) return FALSE;
  HMENU sub = owner->items[index].sub;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub && destroySub) DestroyMenuLocked(sub);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  // Returns the previous grayed and disabled bits and replaces both with those in flags, so flags
  // with neither clears them; enabling an item that was enabled returns 0.
  UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<DWORD>(-1);
  // The same scheme for the checked bit alone.
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  // For a popup item the low byte keeps the flags and the bits from 8 up hold the submenu's item
  // count: a submenu with one item adds 1 << 8 = 0x100.
  UINT state = FlagsOf(*it);
  if (it->sub) {
    Menu* sub = FindMenu(it->sub);
    state = (state & 0xFF) | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

std::string GetMenuString(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(M().mutex);
  Item* it = FindItem(menu, item, flags & MF_BYPOSITION);
  // The stored text, ampersands kept; empty when not found.
  return it ? it->text : std::string();
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) {
    SetError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Tracking runs synchronously: the driver plays the whole session before this returns. The init
  // messages go out before the session builds its window, so what the owner changes in them is
  // what is shown and logged.
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessage(owner, WM_INITMENU, HandleValue(menu), 0);
    SendMessage(owner, WM_INITMENUPOPUP, HandleValue(menu), 0);
  }
  MenuRecord record;
  // Snapshot of the items after the owner's init handlers ran.
  record.items = Texts(menu);
  Session session(menu, owner, notify, POINT{x, y});
  // A copy, so the session runs the driver set at the start even if the driver installs another.
  MenuDriver driver = tDriver;
  if (driver)
    driver(session);
  else
    record.expected = false;
  // Closes whatever the driver left open; does nothing if it already closed.
  session.Close();
  if (notify && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  record.chosen = session.chosen();
  {
    std::lock_guard lock(M().mutex);
    M().log.push_back(record);
  }
  // With TPM_RETURNCMD the command is the return value, 0 for none, and nothing is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(session.chosen());
  // The command is posted, so it reaches the owner after this returns and after every menu
  // message; when nothing was chosen nothing is posted and TRUE is still returned.
  if (session.chosen() && IsWindow(owner)) PostMessage(owner, WM_COMMAND, session.chosen(), 0);
  return TRUE;
}
