// Round trips over the HTML documentation that Debian packages installed on this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "host/page/charset.h"
#include "host/page/page_test_support.h"

namespace host::page {
namespace {

std::vector<std::string> InstalledDocs() {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it("/usr/share/doc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (it->is_regular_file(ec) && (p.extension() == ".html" || p.extension() == ".htm"))
      files.push_back(p.string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Serialization is stable, a reparse gives the same tree, and pasting the
// body's own markup back (line breaks stripped, as the marker does) keeps the
// text and goes through DOM edits.
TEST(InstalledDocs, RoundTrip) {
  std::vector<std::string> files = InstalledDocs();
  if (files.empty()) GTEST_SKIP() << "no HTML documentation installed";
  std::size_t passed = 0, fast = 0;
  for (const std::string& f : files) {
    Page p = Page::LoadFile(f);
    std::u16string h1 = p.BodyHtml(), text = p.BodyText();
    Page q = Page::Load(Utf16ToUtf8(u"<body>" + h1), u"file:///r.html", "text/html; charset=utf-8");
    bool stable = q.BodyHtml() == h1 && q.BodyText() == text &&
                  testing::Dump(q.model().body()) == testing::Dump(p.model().body());
    ComPtr<IHTMLTxtRange> d = p.document()->get_body().Query<IHTMLBodyElement>()->createTextRange();
    std::u16string h = testing::StripLineBreaks(d->get_htmlText());
    d->put_text(u"");
    d->pasteHTML(h);
    bool pasted = p.BodyText() == text && p.BodyHtml() == h;
    EXPECT_TRUE(stable) << f;
    EXPECT_TRUE(pasted) << f;
    passed += stable && pasted;
    fast += p.model().pasteStats().fast;
  }
  std::cout << "installed docs: " << passed << " of " << files.size()
            << " pass; pasted back by DOM edits: " << fast << "\n";
}

}  // namespace
}  // namespace host::page
