// A marker over a real browser window, and a fixture that opens one on pages written to a folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "helper/frame_enum.h"
#include "host/browser/browser_window.h"
#include "marking/wrap_range.h"
#include "model/model_test_support.h"
#include "model/note_markup.h"
#include "platform/text.h"
#include "tests/support/scoped_prefix.h"

namespace model::testing {

// The marker's side as the model sees it, over a real browser window; the notes it is
// asked to show are written down.
class TestMarker final : public FrameSide {
 public:
  void showNote(aNote& note) override { shown.push_back(note.number); }

  std::vector<std::int32_t> shown;
};

// A browser window in a fresh prefix, showing pages written to a folder.
class BrowserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    marker.owner = channel.window();
    marker.top = ComPtr<IWebBrowser2>(static_cast<IWebBrowser2*>(window->top()));
  }
  void TearDown() override { marker.top = nullptr; }

  // Writes a page into the folder and answers its address.
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = prefix.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }
  void Show(const std::string& url) { window->RequestNavigate(window->top(), url, 0, u"", "", ""); }
  // The browser object of the address (the top or a frame).
  ComPtr<IWebBrowser2> Frame(const std::string& url) {
    return frameEnum::findFrame(marker.top.Get(), std::u16string(url.begin(), url.end()));
  }
  static ComPtr<IHTMLDocument2> DocumentOf(IWebBrowser2* browser) {
    return browser->get_Document().Query<IHTMLDocument2>();
  }
  static std::u16string BodyHtml(IWebBrowser2* browser) {
    return DocumentOf(browser)->get_body()->get_innerHTML();
  }
  // A range over the first occurrence of the text in the browser's document.
  static ComPtr<IHTMLTxtRange> RangeOver(IWebBrowser2* browser, const std::u16string& text) {
    auto body = DocumentOf(browser)->get_body().Query<IHTMLBodyElement>();
    ComPtr<IHTMLTxtRange> range = body->createTextRange();
    EXPECT_TRUE(range->findText(text, 0, 0)) << Narrow(text);
    return range;
  }

  // Marks the first occurrence of the text as the marker does: an annotation
  // with the range's bookmark and text, its markup wrapped around the range.
  aNote* Mark(const std::string& url, const std::u16string& text, const char* kind) {
    ComPtr<IHTMLTxtRange> range = RangeOver(Frame(url).Get(), text);
    aNote* note = doc.addAnnotation(url, kind, range->getBookmark());
    note->markedText = range->get_text();
    WrapRangeInTags(AnsiToWide(openTag(*note)), kCloseTag, range.Get());
    return note;
  }

  support::testing::ScopedPrefix prefix;
  ChannelWindow channel;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
  TestMarker marker;
  // What the note windows were asked; outlives the model, whose windows log as they go.
  std::vector<std::string> windows;
  myDoc doc{&marker, Fixed()};
};

}  // namespace model::testing
