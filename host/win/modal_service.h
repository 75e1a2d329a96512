// The modal service: records every box the system shows and gets its answer.
//
// The answer comes from a script in tests and sessions, from a window (or the
// terminal) for a person.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace host::win {

enum class ModalKind { kMessageBox, kInputBox };

struct ModalBox {
  ModalKind kind = ModalKind::kMessageBox;
  HWND owner = nullptr;
  std::u16string caption;
  std::u16string text;    // the message, or the input box's prompt
  UINT type = 0;          // MB_* buttons and icon
  std::u16string preset;  // the input box's pre-filled answer
};

// How a box was closed: the button, and for the input box the text confirmed.
struct ModalReply {
  int button = 1;  // IDOK
  std::u16string text;
};

// Decides the reply to a box; nullopt means the box was not expected.
class ModalAnswerer {
 public:
  virtual ~ModalAnswerer() = default;
  virtual std::optional<ModalReply> Answer(const ModalBox& box) = 0;
};

// Shows a box to a person: as a window on the desktop, or at the terminal
// without one. When a reply is given the box is shown and closed with it.
class ModalPresenter {
 public:
  virtual ~ModalPresenter() = default;
  virtual ModalReply Present(const ModalBox& box, const std::optional<ModalReply>& scripted) = 0;
};

// Installs the answerer (not owned; null removes it). Returns the previous one.
ModalAnswerer* SetModalAnswerer(ModalAnswerer* answerer);
// Installs the presenter (not owned; null for the built-in terminal one).
ModalPresenter* SetModalPresenter(ModalPresenter* presenter);

// Every box shown since the last clear, in order, with its reply.
struct ModalRecord {
  ModalBox box;
  ModalReply reply;
  bool expected = true;
};
std::vector<ModalRecord> ModalLog();
void ClearModalLog();

// The icon named in a box's type: "error", "information", "question", "warning" or "".
const char* ModalIconName(UINT type);

// Answers from a queue of prepared replies; a box with none prepared is
// recorded as unexpected and closed with Cancel (OK where it has no Cancel).
class ScriptedAnswerer : public ModalAnswerer {
 public:
  struct Prepared {
    std::optional<std::u16string> expectText;  // the box must show this text
    ModalReply reply;
  };
  void Prepare(Prepared p);
  void Reply(int button, std::u16string text = {}) {
    Prepare({std::nullopt, {button, std::move(text)}});
  }
  std::optional<ModalReply> Answer(const ModalBox& box) override;

  // Problems seen: unexpected boxes, texts that differ from the expected.
  std::vector<std::string> Problems() const;
  std::size_t Unused() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Prepared> queue_;
  std::vector<std::string> problems_;
};

// Installs a ScriptedAnswerer for a scope.
class ScopedModalScript {
 public:
  ScopedModalScript() : previous_(SetModalAnswerer(&answerer_)) { ClearModalLog(); }
  ~ScopedModalScript() { SetModalAnswerer(previous_); }
  ScopedModalScript(const ScopedModalScript&) = delete;
  ScopedModalScript& operator=(const ScopedModalScript&) = delete;
  ScriptedAnswerer* operator->() { return &answerer_; }
  ScriptedAnswerer& answerer() { return answerer_; }

 private:
  ScriptedAnswerer answerer_;
  ModalAnswerer* previous_;
};

}  // namespace host::win
