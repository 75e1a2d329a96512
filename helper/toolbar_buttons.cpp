// The marker's buttons on the browser's toolbar.
#include "helper/toolbar_buttons.h"

#include <algorithm>

#include "helper/button_menu.h"
#include "platform/gdi.h"
#include "resources/string_table.h"
#include "settings/margino_opts.h"

namespace {

constexpr int kCommands[3] = {kCmdMarkerPen, kCmdNotePen, kCmdBar};
constexpr BYTE kStyles[3] = {TBSTYLE_CHECK, TBSTYLE_CHECK, TBSTYLE_DROPDOWN};
constexpr WPARAM kAtTheEnd = 999;

thread_local ToolbarButtons tButtons;

HIMAGELIST ImageListOf(HWND toolbar, UINT message) {
  return HandleFromValue<HIMAGELIST>(
      static_cast<std::uintptr_t>(SendMessage(toolbar, message, 0, 0)));
}

// Appends an icon resource at the list's own picture size; the index, or -1.
int AppendIcon(HIMAGELIST list, UINT icon) {
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(list, &cx, &cy)) return -1;
  HICON picture = LoadImage(ThisModule(), icon, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
  if (!picture) return -1;
  const int index = ImageList_AddIcon(list, picture);
  DestroyIcon(picture);
  return index;
}

std::int32_t IndexOfCommand(HWND toolbar, int command) {
  return static_cast<std::int32_t>(SendMessage(toolbar, TB_COMMANDTOINDEX, command, 0));
}

bool IsOurs(int item, bool byIndex) {
  return std::any_of(tButtons.slots.begin(), tButtons.slots.end(), [&](const ToolbarButtonSlot& s) {
    return byIndex ? s.toolbarIndex == item : s.button.idCommand == item;
  });
}

const ToolbarButtonSlot* SlotAtIndex(int item) {
  for (const ToolbarButtonSlot& s : tButtons.slots)
    if (s.toolbarIndex == item) return &s;
  return nullptr;
}

// The buttons go in again when the toolbar's pictures were remade.
void ReinsertIfImagesChanged(HWND toolbar) {
  HIMAGELIST now = ImageListOf(toolbar, TB_GETIMAGELIST);
  if (now == tButtons.imageList) return;
  InsertToolbarButtons(toolbar, tButtons.stringBase);
  tButtons.imageList = now;
}

LRESULT DropDown(HWND toolbar, const NMTOOLBAR& nm, HWND owner) {
  RECT r{};
  if (!IsOurs(nm.iItem, false) || !SendMessage(toolbar, TB_GETRECT, static_cast<WPARAM>(nm.iItem),
                                               reinterpret_cast<LPARAM>(&r)))
    return -1;
  POINT at{r.left, r.bottom};
  ClientToScreen(nm.hdr.hwndFrom, &at);
  ShowButtonMenu(owner, at);
  return 0;
}

}  // namespace

ToolbarButtons& ThreadToolbarButtons() { return tButtons; }

void PrepareToolbarButtons() {
  for (int i = 0; i < 3; ++i) {
    ToolbarButtonSlot& slot = tButtons.slots[static_cast<std::size_t>(i)];
    slot.savedPosition = GetButtonPosition(i);
    slot.button.idCommand = kCommands[i];
    slot.button.fsState = TBSTATE_ENABLED;
    slot.button.fsStyle = kStyles[i];
  }
}

void InsertToolbarButtons(HWND toolbar, std::int32_t base) {
  if (base != 0) tButtons.stringBase = base;
  SendMessage(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const bool firstTime =
      std::all_of(tButtons.slots.begin(), tButtons.slots.end(),
                  [](const ToolbarButtonSlot& s) { return s.savedPosition == kNeverSaved; });
  // A toolbar that kept the buttons through a reset keeps their separator too.
  const bool nonePresent = std::none_of(
      tButtons.slots.begin(), tButtons.slots.end(),
      [&](const ToolbarButtonSlot& s) { return IndexOfCommand(toolbar, s.button.idCommand) >= 0; });
  if (firstTime && nonePresent) {
    std::int32_t index = 0, scratch = kNeverSaved;
    InsertToolbarButton(tButtons.stringBase, toolbar, 0, TBSTATE_ENABLED, TBSTYLE_SEP, index,
                        scratch);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    ToolbarButtonSlot& slot = tButtons.slots[i];
    slot.toolbarIndex = static_cast<std::int32_t>(i) + 1;
    slot.button = InsertToolbarButton(tButtons.stringBase, toolbar, slot.button.idCommand,
                                      slot.button.fsState, slot.button.fsStyle, slot.toolbarIndex,
                                      slot.savedPosition);
  }
  if (firstTime) SaveButtonPositions();
}

TBBUTTON InsertToolbarButton(std::int32_t base, HWND toolbar, int command, BYTE state, BYTE style,
                             std::int32_t& toolbarIndex, std::int32_t& savedPosition) {
  TBBUTTON b;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = style;
  b.iBitmap = 0;
  b.iString = -1;
  if (command != 0) {
    HIMAGELIST hot = ImageListOf(toolbar, TB_GETHOTIMAGELIST);
    tButtons.imageList = hot;
    AppendIcon(hot, static_cast<UINT>(command + 1));
    HIMAGELIST normal = ImageListOf(toolbar, TB_GETIMAGELIST);
    tButtons.imageList = normal;
    b.iBitmap = AppendIcon(normal, static_cast<UINT>(command));
    b.iString = SendMessage(toolbar, TB_ADDSTRING, HandleValue(ThisModule()),
                            static_cast<LPARAM>(static_cast<std::uint16_t>(base + command)));
    // A button the toolbar holds already (its pictures were not remade) is
    // not put there a second time.
    if (const std::int32_t there = IndexOfCommand(toolbar, command); there >= 0) {
      toolbarIndex = there;
      if (savedPosition != kNeverSaved) savedPosition = there;
      return b;
    }
  }
  if (savedPosition == kRemoved) {
    // Described, so that the customise dialog offers it, but not on the toolbar.
    SendMessage(toolbar, TB_INSERTBUTTON, static_cast<WPARAM>(toolbarIndex),
                reinterpret_cast<LPARAM>(&b));
    toolbarIndex = IndexOfCommand(toolbar, command);
    SendMessage(toolbar, TB_DELETEBUTTON, static_cast<WPARAM>(toolbarIndex), 0);
  } else if (savedPosition < 0) {
    // Never saved, or a stored value no toolbar index can be: at the end.
    SendMessage(toolbar, TB_INSERTBUTTON, kAtTheEnd, reinterpret_cast<LPARAM>(&b));
    toolbarIndex = IndexOfCommand(toolbar, command);
  } else {
    SendMessage(toolbar, TB_INSERTBUTTON, static_cast<WPARAM>(savedPosition),
                reinterpret_cast<LPARAM>(&b));
    toolbarIndex = IndexOfCommand(toolbar, command);
    savedPosition = toolbarIndex;
  }
  return b;
}

void SaveButtonPositions() {
  for (std::size_t i = 0; i < 3; ++i) {
    std::int32_t value = tButtons.slots[i].savedPosition;
    // Only a later button that goes in before this one pushes it right. A
    // removed or never-saved one does not: counting it would store a button at
    // index 0 as -1, removed, and lose it from the toolbar.
    for (std::size_t j = i + 1; j < 3 && value >= 0; ++j)
      if (tButtons.slots[j].savedPosition >= 0 &&
          tButtons.slots[j].savedPosition < tButtons.slots[i].savedPosition)
        --value;
    try {
      SetButtonPosition(static_cast<int>(i), value);
    } catch (...) {
      // A registry that refuses the value keeps the toolbar as it is.
    }
  }
}

LRESULT HandleToolbarNotify(HWND toolbar, const NMHDR* notification, HWND owner) {
  if (!notification) return -1;
  // Every code handled here comes with the toolbar's notification record.
  const auto& nm = *reinterpret_cast<const NMTOOLBAR*>(notification);
  switch (notification->code) {
    case TBN_GETBUTTONINFOA:
    case TBN_GETBUTTONINFOW: {
      const ToolbarButtonSlot* slot = SlotAtIndex(nm.iItem);
      if (!slot) return -1;
      auto& out = const_cast<NMTOOLBAR&>(nm);
      out.tbButton = slot->button;
      out.cchText = 0;
      return 1;
    }
    case TBN_BEGINADJUST:
    case TBN_ENDADJUST:
      ReinsertIfImagesChanged(toolbar);
      return -1;
    case TBN_RESET:
      tButtons.imageList = nullptr;
      for (ToolbarButtonSlot& s : tButtons.slots) s.savedPosition = kNeverSaved;
      SaveButtonPositions();
      ReinsertIfImagesChanged(toolbar);
      return -1;
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      return IsOurs(nm.iItem, true) ? 1 : -1;
    case TBN_TOOLBARCHANGE:
      for (ToolbarButtonSlot& s : tButtons.slots)
        s.savedPosition = IndexOfCommand(toolbar, s.button.idCommand);
      SaveButtonPositions();
      return -1;
    case TBN_DROPDOWN:
      return DropDown(toolbar, nm, owner);
    case TBN_DELETINGBUTTON:
      return IsOurs(nm.iItem, false) ? 1 : -1;
    default:
      return -1;
  }
}
