// What the page benchmarks share: a generated page with numbered words, and a
// host prefix with that page in a browser window.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/browser/browser_window.h"
#include "host/registry/prefix.h"
#include "host/win/window_testing.h"
#include "platform/text.h"
#include "settings/margino_opts.h"

namespace bench {

// The numbered word of paragraph i; every word occurs once in the page.
inline std::u16string Word(int i) { return AnsiToWide("w" + std::to_string(100000 + i)); }

// A page of about `bytes` bytes: paragraphs of ordinary text with numbered words.
inline std::string MakePage(std::size_t bytes) {
  std::string html = "<html><head><title>Bench</title></head><body>\n";
  for (int i = 0; html.size() < bytes; ++i) {
    html += "<p>Paragraph " + std::to_string(i) + ": the <b>quick</b> brown fox jumps over w" +
            std::to_string(100000 + i) + " and the lazy dog, again and again.</p>\n";
  }
  return html + "</body></html>\n";
}

// A host prefix, a page file and a browser window, made once per benchmark.
struct World {
  World(std::size_t bytes, const std::string& name)
      : World(name + "-" + std::to_string(bytes), MakePage(bytes)) {}
  // A given page, in a folder of that name.
  World(const std::string& folder, const std::string& html) {
    dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir / "Documents");
    host::registry::UsePrefix(dir.string());
    host::registry::SetDocumentsFolder((dir / "Documents").string());
    WriteConfigValue("username", "Bench");
    std::ofstream(dir / "page.html") << html;
    url = "file://" + (dir / "page.html").string();
    window = std::make_unique<host::browser::BrowserWindow>();
  }
  ~World() {
    window.reset();
    std::filesystem::remove_all(dir);
  }
  void Load() {
    window->RequestNavigate(window->top(), url, 0, u"", "", "");
    host::win::PumpMessages();
  }
  IWebBrowser2* top() { return static_cast<IWebBrowser2*>(window->top()); }

  std::filesystem::path dir;
  std::string url;
  std::unique_ptr<host::browser::BrowserWindow> window;
};

}  // namespace bench
