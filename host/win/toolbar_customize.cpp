// The toolbar's customise dialog, driven by a script instead of a person.
#include <algorithm>
#include <utility>

#include "host/win/toolbar_state.h"
#include "host/win/window_testing.h"

namespace host::win {

namespace {

// Per-thread script that RunCustomizeDialog hands each session to; while it is empty, a dialog
// only sends its begin and end notifications. SetToolbarCustomizeDriver replaces it.
thread_local ToolbarCustomizeDriver tCustomize;

// The customise dialog, driven by a script: each change is asked of the
// notification window first and reported to it afterwards.
class Customize : public ToolbarCustomizeSession {
 public:
  Customize(HWND h, std::shared_ptr<Toolbar> t) : h_(h), t_(std::move(t)) {}

  std::vector<int> Buttons() const override {
    std::vector<int> out;
    for (auto& b : t_->buttons) out.push_back(b.idCommand);
    return out;
  }
  std::vector<int> Available() override {
    std::vector<int> out;
    // Asks the notification window for button i, counting up from 0, until it stops answering TRUE
    // or 512 items have been asked; each answered button whose command is not on the toolbar yet
    // is returned and kept in offered_ for Add.
    for (int i = 0; i < 512; ++i) {
      NMTOOLBAR nm;
      nm.hdr = NMHDR{h_, static_cast<UINT_PTR>(GetDlgCtrlID(h_)), TBN_GETBUTTONINFOA};
      nm.iItem = i;
      char text[128] = {};
      nm.pszText = text;
      // One byte is held back for the terminating NUL, because the buffer starts zeroed.
      nm.cchText = sizeof text - 1;
      if (!IsWindow(t_->notify) ||
          SendMessage(t_->notify, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != TRUE)
        break;
      if (IndexOf(*t_, nm.tbButton.idCommand) < 0) {
        out.push_back(nm.tbButton.idCommand);
        offered_.push_back(nm.tbButton);
      }
    }
    return out;
  }
  bool Remove(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= t_->buttons.size()) return false;
    // The owner can refuse the deletion, and then nothing changes.
    if (NotifyToolbarOwner(h_, *t_, TBN_QUERYDELETE, index,
                           &t_->buttons[static_cast<std::size_t>(index)]) != TRUE)
      return false;
    // Copied before DeleteButton erases the slot, so the removed button can go into offered_ and
    // be put back later with Add.
    TBBUTTON b = t_->buttons[static_cast<std::size_t>(index)];
    if (!DeleteButton(h_, *t_, index)) return false;
    offered_.push_back(b);
    Changed();
    return true;
  }
  bool Move(int from, int to) override {
    int n = static_cast<int>(t_->buttons.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return false;
    // A move is asked as a delete at from and an insert at to, both with the moving button; to is
    // an index after removal, so for A B C, Move(0, 2) erases A to get B C and then inserts at 2
    // to get B C A.
    if (NotifyToolbarOwner(h_, *t_, TBN_QUERYDELETE, from,
                           &t_->buttons[static_cast<std::size_t>(from)]) != TRUE ||
        NotifyToolbarOwner(h_, *t_, TBN_QUERYINSERT, to,
                           &t_->buttons[static_cast<std::size_t>(from)]) != TRUE)
      return false;
    TBBUTTON b = t_->buttons[static_cast<std::size_t>(from)];
    t_->buttons.erase(t_->buttons.begin() + from);
    t_->buttons.insert(t_->buttons.begin() + to, b);
    Changed();
    return true;
  }
  bool Add(int command, int to) override {
    auto it = std::find_if(offered_.begin(), offered_.end(),
                           [&](const TBBUTTON& b) { return b.idCommand == command; });
    // to may equal the button count, which appends the button.
    if (it == offered_.end() || to < 0 || static_cast<std::size_t>(to) > t_->buttons.size())
      return false;
    if (NotifyToolbarOwner(h_, *t_, TBN_QUERYINSERT, to, &*it) != TRUE) return false;
    // Copied before erase, because erase invalidates it.
    TBBUTTON b = *it;
    offered_.erase(it);
    t_->buttons.insert(t_->buttons.begin() + to, b);
    Changed();
    return true;
  }
  void Reset() override {
    // The session itself changes neither the buttons nor offered_ here; it only notifies the owner
    // and repaints.
    NotifyToolbarOwner(h_, *t_, TBN_RESET, 0);
    InvalidateRect(h_, nullptr, TRUE);
  }

 private:
  // Each successful edit repaints first and then reports TBN_TOOLBARCHANGE to the owner.
  void Changed() {
    InvalidateRect(h_, nullptr, TRUE);
    NotifyToolbarOwner(h_, *t_, TBN_TOOLBARCHANGE, 0);
  }
  HWND h_;
  std::shared_ptr<Toolbar> t_;
  std::vector<TBBUTTON> offered_;
};

}  // namespace

void RunCustomizeDialog(HWND h, const std::shared_ptr<Toolbar>& t) {
  // A nested request while a session is running returns at once.
  if (t->customizing) return;
  t->customizing = true;
  NotifyToolbarOwner(h, *t, TBN_BEGINADJUST, 0);
  Customize session(h, t);
  // The driver runs synchronously, and the session exists only for this call.
  if (tCustomize) tCustomize(session);
  // The driver may have destroyed the toolbar window, so TBN_ENDADJUST is sent only while it still
  // exists; customizing is cleared either way.
  if (IsWindow(h)) NotifyToolbarOwner(h, *t, TBN_ENDADJUST, 0);
  t->customizing = false;
}

ToolbarCustomizeDriver SetToolbarCustomizeDriver(ToolbarCustomizeDriver driver) {
  // Returns the previous driver so that the caller can restore it.
  return std::exchange(tCustomize, std::move(driver));
}

}  // namespace host::win
