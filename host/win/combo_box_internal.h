// The combo box's state, shared by the control and its drop-down list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

namespace host::win {

struct ComboItem {
  std::u16string text;
  LPARAM data = 0;
};

struct ComboBox {
  std::vector<ComboItem> items;
  int selected = -1;
  int itemHeight = 16;
  bool itemHeightSet = false;
  int listHeight = 0;  // the drop-down list's room, from the height the control was made with
  HFONT font = nullptr;
  HWND edit = nullptr;  // the text field of an editable combo box
  HWND list = nullptr;  // the open drop-down list
  int hot = -1;         // the highlighted item of the open list
};

std::shared_ptr<ComboBox> FindComboBox(HWND combo);
// The user chose an item: selection, text, CBN_SELCHANGE.
void ChooseComboItem(HWND combo, ComboBox& c, int index);
void OpenDropDown(HWND combo, ComboBox& c);
// Closes the list; with `choose` the highlighted item becomes the selection.
void CloseDropDown(HWND combo, ComboBox& c, bool choose);
void RegisterComboListClass();
void RegisterComboBoxClass();

}  // namespace host::win
