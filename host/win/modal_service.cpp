// The modal service and the platform's MessageBox and InputBox on top of it.
#include "host/win/modal_service.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <utility>

#include "host/win/utf8.h"
#include "platform/modal.h"

namespace host::win {

namespace {

// The answerer and presenter are not owned; the log grows until ClearModalLog.
struct State {
  std::mutex mutex;
  ModalAnswerer* answerer = nullptr;
  ModalPresenter* presenter = nullptr;
  std::vector<ModalRecord> log;
};

// Made once and never destroyed.
State& Service() {
  static State* s = new State;
  return *s;
}

// Only the MB_OKCANCEL button set counts as having Cancel.
bool HasCancel(UINT type) { return (type & 0xF) == MB_OKCANCEL; }

// An input box defaults to Cancel, yes/no to No, and any other button set, MB_OK included, to OK.
int DefaultButton(const ModalBox& box) {
  if (box.kind == ModalKind::kInputBox) return IDCANCEL;
  switch (box.type & 0xF) {
    case MB_OKCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

// Without a window system the terminal stands in: a person at a terminal
// answers there; with no terminal the box is closed with its default.
class TerminalPresenter : public ModalPresenter {
 public:
  // A scripted reply is returned unchanged, without asking. Without a terminal on stdin, the box
  // is printed to stderr and closed with its default.
  ModalReply Present(const ModalBox& box, const std::optional<ModalReply>& scripted) override {
    std::string caption = Utf16ToUtf8(box.caption), text = Utf16ToUtf8(box.text);
    if (scripted) return *scripted;
    ModalReply reply{DefaultButton(box), box.preset};
    if (!isatty(STDIN_FILENO)) {
      std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
      return reply;
    }
    if (box.kind == ModalKind::kInputBox) {
      std::fprintf(stderr, "[%s] %s [%s] (empty line keeps it, '.' cancels): ", caption.c_str(),
                   text.c_str(), Utf16ToUtf8(box.preset).c_str());
      std::string line;
      // End of input or "." cancels and keeps the preset; an empty line confirms the preset.
      if (!std::getline(std::cin, line) || line == ".") return {IDCANCEL, box.preset};
      return {IDOK, line.empty() ? box.preset : Utf8ToUtf16(line)};
    }
    std::fprintf(stderr, "[%s] %s  (Enter = OK%s): ", caption.c_str(), text.c_str(),
                 HasCancel(box.type) ? ", c = Cancel" : "");
    std::string line;
    std::getline(std::cin, line);
    // Only "c", and only on a box with Cancel, gives Cancel; any other line gives OK, on yes/no
    // boxes too.
    return {HasCancel(box.type) && line == "c" ? IDCANCEL : IDOK, {}};
  }
};

// The pointers are copied under the lock, which is not held while a box is shown, since showing
// may wait for a person. With no answerer, scripted stays empty and the presenter asks. An
// unanswered box is logged as not expected and closed with its default.
ModalReply Run(const ModalBox& box) {
  ModalAnswerer* answerer;
  ModalPresenter* presenter;
  {
    auto& s = Service();
    std::lock_guard lock(s.mutex);
    answerer = s.answerer;
    presenter = s.presenter;
  }
  static TerminalPresenter terminal;
  if (!presenter) presenter = &terminal;
  std::optional<ModalReply> scripted;
  bool expected = true;
  if (answerer) {
    scripted = answerer->Answer(box);
    if (!scripted) {
      expected = false;
      scripted = ModalReply{DefaultButton(box), box.preset};
    }
  }
  ModalReply reply = presenter->Present(box, scripted);
  auto& s = Service();
  std::lock_guard lock(s.mutex);
  // The box is logged after its reply, in the order the boxes closed.
  s.log.push_back({box, reply, expected});
  return reply;
}

}  // namespace

// Returns the previous answerer so a caller can put it back.
ModalAnswerer* SetModalAnswerer(ModalAnswerer* answerer) {
  auto& s = Service();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.answerer, answerer);
}

ModalPresenter* SetModalPresenter(ModalPresenter* presenter) {
  auto& s = Service();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.presenter, presenter);
}

std::vector<ModalRecord> ModalLog() {
  auto& s = Service();
  std::lock_guard lock(s.mutex);
  return s.log;
}

void ClearModalLog() {
  auto& s = Service();
  std::lock_guard lock(s.mutex);
  s.log.clear();
}

// The icon is read from type bits 0xF0; any value not listed gives "".
const char* ModalIconName(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONWARNING:
      return "warning";
    case MB_ICONINFORMATION:
      return "information";
    default:
      return "";
  }
}

void ScriptedAnswerer::Prepare(Prepared p) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(p));
}

// Replies are used first in, first out. With none left, the box is noted and nullopt sends Run to
// the default. A text mismatch is noted, but the prepared reply is still given.
std::optional<ModalReply> ScriptedAnswerer::Answer(const ModalBox& box) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    problems_.push_back("unexpected box [" + Utf16ToUtf8(box.caption) + "] " +
                        Utf16ToUtf8(box.text));
    return std::nullopt;
  }
  Prepared p = std::move(queue_.front());
  queue_.pop_front();
  if (p.expectText && *p.expectText != box.text)
    problems_.push_back("expected box \"" + Utf16ToUtf8(*p.expectText) + "\", got \"" +
                        Utf16ToUtf8(box.text) + "\"");
  return p.reply;
}

std::vector<std::string> ScriptedAnswerer::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

// Counts prepared replies no box has used.
std::size_t ScriptedAnswerer::Unused() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace host::win

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  host::win::ModalBox box;
  box.kind = host::win::ModalKind::kMessageBox;
  box.owner = owner;
  box.text = text;
  box.caption = caption;
  box.type = type;
  return host::win::Run(box).button;
}

// Any button but OK returns the preset, not the reply text.
std::u16string InputBox(std::u16string_view caption, std::u16string_view prompt,
                        std::u16string_view preset) {
  host::win::ModalBox box;
  box.kind = host::win::ModalKind::kInputBox;
  box.caption = caption;
  box.text = prompt;
  box.preset = preset;
  host::win::ModalReply reply = host::win::Run(box);
  return reply.button == IDOK ? reply.text : std::u16string(preset);
}
