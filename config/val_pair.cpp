// Filling the style dialogs' drop-down lists and reading their choice.
#include "config/val_pair.h"

#include "platform/combo_box.h"
#include "platform/dialog.h"

std::vector<valPair> PlainValues(std::initializer_list<const char*> values) {
  std::vector<valPair> out;
  for (const char* v : values) out.push_back({v, "", -1});
  return out;
}

void FillChoiceList(HWND dialog, int id, std::vector<valPair>& list, const std::string& value,
                    const std::string& fallback) {
  SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
  for (valPair& p : list) {
    const std::string& shown = p.caption.empty() ? p.value : p.caption;
    p.index = static_cast<std::int32_t>(
        SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str())));
  }
  const valPair* chosen = nullptr;
  for (const valPair& p : list)
    if (p.value == value) chosen = &p;
  if (!chosen)
    for (const valPair& p : list)
      if (p.value == fallback) chosen = &p;
  if (chosen) SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(chosen->index), 0);
}

std::string SelectedValue(HWND dialog, int id, const std::vector<valPair>& list) {
  LRESULT selected = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  for (const valPair& p : list)
    if (p.index == selected) return p.value;
  return "";
}
