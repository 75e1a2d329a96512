// The browser's own controls: typed addresses, the home page, finding text.
#include <gtest/gtest.h>

#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/find_dialog.h"
#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace host::browser {
namespace {

TEST(TypedAddress, BecomesAnAddressTheBrowserLoads) {
  struct Case {
    const char *typed, *want;
  } cases[] = {
      {"http://h/x", "http://h/x"},
      {"  https://h/x \t", "https://h/x"},
      {"file:///tmp/a.html", "file:///tmp/a.html"},
      {"about:blank", "about:blank"},
      {"/tmp/a b.html", "file:///tmp/a b.html"},
      {"example.org/docs", "http://example.org/docs"},
      // A host with a port is no scheme; neither is a single letter before a colon.
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"c:/x", "http://c:/x"},
      {"svn+ssh://h/r", "svn+ssh://h/r"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowserWindow::TypedAddress(c.typed), c.want) << c.typed;
}

TEST(HomePage, IsTheRegistrysStartPageElseTheHostsOwn) {
  support::testing::ScopedPrefix prefix;
  // With no Start Page value in the registry, the host's own kStartPage is used.
  EXPECT_EQ(BrowserWindow::HomePage(), kStartPage);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main",
                           KEY_ALL_ACCESS, &k),
            ERROR_SUCCESS);
  struct Case {
    std::string value;
    std::string want;
  } cases[] = {
      {"http://h/start.html", "http://h/start.html"},
      {std::string("/srv/start.html\0", 16), "file:///srv/start.html"},
      {"  ", kStartPage},
      {"", kStartPage},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same value. A value that carries its terminating NUL still yields
    // the path as a file address, and a blank or empty value falls back to kStartPage.
    ASSERT_EQ(RegSetValueEx(k, "Start Page", REG_SZ, c.value), ERROR_SUCCESS);
    EXPECT_EQ(BrowserWindow::HomePage(), c.want) << c.value;
  }
  RegCloseKey(k);
}

TEST(FindNextIn, FindsTheNextOccurrenceAndGoesRoundOnce) {
  // Offsets into this text: lazy starts at 10, DOG at 15, Élan at 20 and élan at 25.
  const std::u16string text = u"Lazy dog, lazy DOG, Élan élan";
  struct Case {
    const char* name;
    std::u16string what;
    std::size_t from;
    bool matchCase;
    std::optional<std::size_t> want;
  } cases[] = {
      {"from the start, any case", u"LAZY dog", 0, false, 0},
      {"after the first", u"lazy dog", 1, false, 10},
      {"match case skips the others", u"lazy DOG", 0, true, 10},
      {"round to the start after the last", u"lazy dog", 11, false, 0},
      {"the one at the start of the search", u"dog", 15, false, 15},
      {"Latin-1 letters fold", u"élan", 0, false, 20},
      {"Latin-1 with case", u"élan", 0, true, 25},
      {"nowhere", u"cat", 0, false, std::nullopt},
      {"case matters", u"LAZY", 0, true, std::nullopt},
      {"empty", u"", 0, false, std::nullopt},
      {"longer than the text", text + u"!", 0, false, std::nullopt},
      {"from beyond the end", u"Lazy", 1000, true, 0},
      {"the very end", u"élan", 25, true, 25},
  };
  // A search that starts past the last match, or beyond the end, goes round to the start once; an
  // empty or overlong pattern finds nothing.
  for (const auto& c : cases)
    EXPECT_EQ(FindNextIn(text, c.what, c.from, c.matchCase), c.want) << c.name;
}

}  // namespace
}  // namespace host::browser
