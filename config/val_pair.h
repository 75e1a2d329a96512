// The fixed choice lists of the style dialogs and their drop-down lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

struct valPair {
  std::string value;    // the text stored in the style
  std::string caption;  // the text shown; empty where the value itself is shown
  std::int32_t index = -1;
};

// Entries for values shown as they are.
std::vector<valPair> PlainValues(std::initializer_list<const char*> values);
// Fills the drop-down list `id` with the entries (recording each one's index)
// and selects the entry whose value is `value`, else the one whose value is `fallback`.
void FillChoiceList(HWND dialog, int id, std::vector<valPair>& list, const std::string& value,
                    const std::string& fallback);
// The value of the entry selected in the list `id`; "" when none is.
std::string SelectedValue(HWND dialog, int id, const std::vector<valPair>& list);
