// Shared pieces of the model's tests: note windows that log what is asked of
// them, a window that records the channel's messages.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bar/barutil.h"
#include "model/my_doc.h"
#include "platform/window.h"

namespace model::testing {

// Keeps code units below 0x80 as they are and turns every other unit, surrogates included, into
// '?', so failure messages stay printable.
inline std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

// Stands in for the note window: logs each request as "<what> <number>".
class FakeNoteWindow final : public NoteWindow {
 public:
  // The text stands for what the window holds; takeText and close both copy it into the note's
  // noteText. A null log turns logging off.
  FakeNoteWindow(aNote* note, std::u16string text, std::vector<std::string>* log)
      : note_(note), text_(std::move(text)), log_(log) {}
  ~FakeNoteWindow() override { Log("free"); }

  std::int32_t number() const override { return note_->number; }
  HWND window() const override { return nullptr; }
  void takeText() override {
    Log("take");
    note_->noteText = text_;
  }
  // After logging and copying the text, it clears whichever owner holds this window: the note's
  // docked slot first, otherwise the model's popup. Each branch ends with that reset, so nothing
  // runs on this object after its owner lets go of it.
  void close() override {
    Log("close");
    note_->noteText = text_;
    aNote* note = note_;
    if (note->barWindow.get() == this)
      note->barWindow.reset();
    else if (note->doc && note->doc->popup.get() == this)
      note->doc->popup.reset();
  }
  void layout(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
    Log("layout", " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                      " " + std::to_string(h));
  }

 private:
  // Entries read as the verb, a space and the note's number, then any extra: "take 3", or "layout
  // 3 10 20 30 40".
  void Log(const char* what, const std::string& more = {}) {
    if (log_) log_->push_back(what + (" " + std::to_string(note_->number)) + more);
  }
  aNote* note_;
  std::u16string text_;
  std::vector<std::string>* log_;
};

// A window that records the channel messages it receives.
class ChannelWindow {
 public:
  struct Message {
    UINT msg;
    WPARAM wParam;
    std::int32_t number;  // of the annotation the message is about
  };
  // Registers a popup window class and subclasses the window with a stub that calls Proc on this
  // object. The destructor undoes this in reverse: it restores the old procedure, destroys the
  // window, then frees the stub.
  ChannelWindow() {
    WNDCLASS wc;
    wc.lpszClassName = "ModelChannelTest";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "ModelChannelTest", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    stub_ = CreateWndProcStub(&StubMethodOf<&ChannelWindow::Proc>, this);
    old_ = SetWindowProc(window_, stub_);
  }
  ~ChannelWindow() {
    SetWindowProc(window_, old_);
    DestroyWindow(window_);
    FreeWndProcStub(stub_);
  }
  HWND window() const { return window_; }
  std::vector<Message> messages;

 private:
  // MSG_ANNOTATION_ADDED carries the address of a variable holding the note pointer, as
  // announceAdded sends it. MSG_ANNOTATION_REMOVED carries the note pointer itself. Both are
  // recorded by the note's number, and every message goes on to the old procedure.
  LRESULT Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == MSG_ANNOTATION_ADDED)
      messages.push_back({msg, wParam, (*reinterpret_cast<aNote**>(lParam))->number});
    else if (msg == MSG_ANNOTATION_REMOVED)
      messages.push_back({msg, wParam, reinterpret_cast<aNote*>(lParam)->number});
    return CallWindowProc(old_, h, msg, wParam, lParam);
  }
  HWND window_ = nullptr;
  WNDPROC stub_ = nullptr;
  WNDPROC old_ = nullptr;
};

// Every new annotation gets DateTime 39083.5 (1 January 2007, 12:00) and the given user, "me"
// unless another is passed.
inline myDoc::CreationDefaults Fixed(std::u16string user = u"me") {
  return {[] { return 39083.5; }, [user] { return user; }};
}

// The marker's side with no browser: the channel window only.
class ChannelMarker : public MarkerSide {
 public:
  HWND toolbarOwnerWindow() override { return owner; }
  HWND barWnd() override { return nullptr; }
  ComPtr<IWebBrowser2> webBrowser() override { return nullptr; }
  ComPtr<IWebBrowser2> findFrame(std::u16string_view) override { return nullptr; }
  ScreenOrigin documentScreenOrigin(IWebBrowser2*) override { return {}; }
  void showNote(aNote&) override {}
  // The window that announcements are sent to; the fixtures point it at their ChannelWindow.
  HWND owner = nullptr;
};

}  // namespace model::testing
