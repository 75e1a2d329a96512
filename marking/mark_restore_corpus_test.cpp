// Marks on real pages, end to end: the installed HTML documentation and hostile fixtures are marked
// at spread-out places (the last word, beside scripts, styles and form fields), saved, and
// restored on a new visit; the page's text and code stay as they were and every mark holds
// exactly its passage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "host/page/html_tags.h"
#include "host/page/page_objects.h"
#include "host/page/page_test_support.h"
#include "host/win/modal_service.h"
#include "marking/stretch_batch.h"
#include "marking/strip_text.h"
#include "marking/wrap_range.h"
#include "model/browser_fixture.h"
#include "model/restore.h"

namespace {

using model::testing::Narrow;

struct Passage {
  std::size_t start, end;
};

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == 0xA0;
}

bool Is(const host::page::Node* n, std::u16string_view tag) {
  return n->IsElement() && n->ns() == host::page::Namespace::Html && n->tag() == tag;
}

host::page::Node* PrevInOrder(host::page::Node* n, const host::page::Node* root) {
  if (n == root) return nullptr;
  if (host::page::Node* p = n->prev()) {
    while (p->last()) p = p->last();
    return p;
  }
  return n->parent() == root ? nullptr : n->parent();
}

// The contents a page's code and fields must keep byte for byte.
std::vector<std::u16string> CodeAndFields(host::page::Node* body) {
  std::vector<std::u16string> out;
  for (host::page::Node* n = body->first(); n; n = n->NextInOrder(body))
    if (Is(n, u"script") || Is(n, u"style") || Is(n, u"textarea"))
      out.push_back(n->tag() + u">" + host::page::InnerHtml(n));
  return out;
}

// Text that cannot hold a tag, so that no mark can enclose it.
bool InRawShown(const host::page::TextModel& tm, std::size_t pos) {
  for (host::page::Node* n = tm.StartPoint(pos).node; n; n = n->parent())
    if (Is(n, u"xmp") || Is(n, u"plaintext")) return true;
  return false;
}

// Passages of whole words at spread-out places, the last word of the body, and
// the words right before and after scripts, styles, comments and form fields.
std::vector<Passage> ChoosePassages(const host::page::TextModel& tm) {
  const std::u16string& t = tm.text();
  const std::size_t n = t.size();
  std::vector<Passage> found;
  auto wordFrom = [&](std::size_t s, std::size_t minLength) {
    while (s < n && IsBlank(t[s])) ++s;
    std::size_t e = std::min(n, s + minLength);
    while (e < n && !IsBlank(t[e])) ++e;
    while (e > s && IsBlank(t[e - 1])) --e;
    found.push_back({s, e});
  };
  auto wordTo = [&](std::size_t e) {
    while (e > 0 && IsBlank(t[e - 1])) --e;
    std::size_t s = e;
    while (s > 0 && !IsBlank(t[s - 1])) --s;
    found.push_back({s, e});
  };
  const std::size_t lengths[] = {1, 24, 70, 8};
  for (std::size_t i = 0; i < 4; ++i) wordFrom(n * (2 * i + 1) / 9, lengths[i]);
  wordTo(n);
  // Beside what is no part of the text: the nearest text before and after.
  host::page::Node* root = tm.root();
  std::size_t beside = 0;
  for (host::page::Node* e = root->first(); e && beside < 6; e = e->NextInOrder(root)) {
    bool codeOrField =
        e->type() == host::page::NodeType::Comment ||
        (e->IsElement() && HasTagFlag(e, host::page::kTagOutsideText) && e->first() != nullptr);
    if (!codeOrField) continue;
    ++beside;
    for (host::page::Node* p = PrevInOrder(e, root); p; p = PrevInOrder(p, root)) {
      std::size_t at = p->IsText() ? tm.TextPositionOf(p, p->data().size()) : std::string::npos;
      if (at != std::string::npos) {
        wordTo(at);
        break;
      }
    }
    host::page::Node* after = e->next();
    for (host::page::Node* a = e; !after && a != root; a = a->parent()) after = a->next();
    for (host::page::Node* q = after; q; q = q->NextInOrder(root)) {
      std::size_t at = q->IsText() ? tm.TextPositionOf(q, 0) : std::string::npos;
      if (at != std::string::npos) {
        wordFrom(at, 1);
        break;
      }
    }
  }
  // One mark per passage: overlapping and empty ones are left out.
  std::vector<Passage> chosen;
  for (const Passage& p : found) {
    if (p.start >= p.end || InRawShown(tm, p.start) || InRawShown(tm, p.end - 1)) continue;
    bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Passage& c) {
      return p.start < c.end && c.start < p.end;
    });
    if (!overlaps) chosen.push_back(p);
  }
  return chosen;
}

// Encloses each passage as it is found, with a walk and a paste each: what the batch must equal.
class OneByOne final : public PassageWrapper {
 public:
  void Add(std::int32_t, const std::u16string& open, const std::u16string& close,
           IHTMLTxtRange* range) override {
    WrapRangeInTags(open, close, range);
  }
  void Flush(const std::function<bool(std::int32_t)>&) override {}
};

// The body's markup kept between pastes is what serializing the tree afresh gives. (That the
// pastes give the tree a parse of their markup gives, line feeds and all, is checked with the
// marking walk's corpus.)
::testing::AssertionResult SameAsFreshSerialization(host::page::Document& doc) {
  if (doc.BodyInnerHtml() == host::page::InnerHtml(doc.body()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the kept markup differs from a fresh serialization";
}

class MarkRestoreCorpus : public model::testing::BrowserFixture {
 protected:
  host::page::DocumentObject& PageDocument(const std::string& url) {
    host::page::DocumentObject* d =
        host::page::DocumentObjectOf(DocumentOf(Frame(url).Get()).Get());
    EXPECT_NE(d, nullptr) << url;
    return *d;
  }

  // The SPANs of an annotation hold the passage's characters and nothing
  // else: every one lies inside it, and together they cover every character
  // of it that is not white space.
  ::testing::AssertionResult Encloses(host::page::DocumentObject& d, const aNote& note, Passage p) {
    host::page::Document& doc = d.doc();
    const host::page::TextModel& tm = doc.Text();
    const std::u16string id = u"s" + AnsiToWide(std::to_string(note.number));
    std::vector<bool> covered(p.end - p.start, false);
    std::size_t spans = 0;
    for (host::page::Node* n = doc.body(); n; n = n->NextInOrder(doc.body())) {
      if (!Is(n, u"span") || !n->GetAttr(u"id") || *n->GetAttr(u"id") != id) continue;
      const std::u16string* cls = n->GetAttr(u"class");
      if (!cls || *cls != note.kind) continue;
      ++spans;
      std::size_t s = 0, e = 0;
      if (!tm.ElementSpan(n, &s, &e))
        return ::testing::AssertionFailure() << "a SPAN outside the text";
      if (s < p.start || e > p.end)
        return ::testing::AssertionFailure()
               << "SPAN " << s << ".." << e << " outside the passage " << p.start << ".." << p.end;
      for (std::size_t i = s; i < e; ++i) covered[i - p.start] = true;
    }
    if (spans == 0) return ::testing::AssertionFailure() << "no SPAN for " << Narrow(id);
    for (std::size_t i = p.start; i < p.end; ++i)
      if (!covered[i - p.start] && !IsBlank(tm.text()[i]) && !InRawShown(tm, i))
        return ::testing::AssertionFailure()
               << "character " << i << " of " << p.start << ".." << p.end << " left out";
    return ::testing::AssertionSuccess();
  }

  // Marks the page at `url` at its chosen passages, checks, saves, visits it
  // again and checks the restored marks. Answers the number of marks made.
  std::size_t MarkSaveRestore(const std::string& url, bool compareOneByOne = true) {
    Show(url);
    host::page::DocumentObject& d = PageDocument(url);
    const std::u16string text = d.doc().Text().text();
    const std::vector<std::u16string> code = CodeAndFields(d.doc().body());
    std::vector<Passage> passages = ChoosePassages(d.doc().Text());
    std::map<std::u16string, Passage> byBookmark;
    std::vector<std::pair<aNote*, Passage>> marks;
    const char* kinds[] = {"MARK001", "NOTE001", "MARK002"};
    for (const Passage& p : passages) {
      // As the marker does with the user's selection.
      d.SetSelection(p.start, p.end);
      ComPtr<IHTMLTxtRange> range =
          DocumentOf(Frame(url).Get())->get_selection()->createRange().Query<IHTMLTxtRange>();
      if (StripLineBreaks(range->get_text()).empty()) continue;
      aNote* note = doc.addAnnotation(url, kinds[marks.size() % 3], range->getBookmark());
      note->markedText = range->get_text();
      EXPECT_TRUE(range->moveToBookmark(note->bookmark));
      WrapRangeInTags(AnsiToWide(openTag(*note)), kCloseTag, range.Get());
      marks.push_back({note, p});
      byBookmark[note->bookmark] = p;
    }
    auto check = [&](const char* when) {
      host::page::DocumentObject& now = PageDocument(url);
      EXPECT_EQ(now.doc().Text().text(), text) << url << " " << when;
      EXPECT_EQ(CodeAndFields(now.doc().body()), code) << url << " " << when;
      EXPECT_TRUE(SameAsFreshSerialization(now.doc())) << url << " " << when;
    };
    check("marked");
    for (auto& [note, p] : marks) EXPECT_TRUE(Encloses(d, *note, p)) << url << " marked";

    doc.savePage(url, true, false);
    EXPECT_TRUE(doc.annotations.empty()) << url;
    Show(url);
    doc.loadPage(url);
    EXPECT_EQ(doc.annotations.size(), marks.size()) << url;
    StretchBatch wrap;
    restorePage(doc, std::u16string(url.begin(), url.end()), nullptr, wrap);
    EXPECT_TRUE(host::win::ModalLog().empty()) << url << ": a mark was not restored";
    check("restored");
    for (const auto& note : doc.annotations) {
      auto it = byBookmark.find(note->bookmark);
      if (it == byBookmark.end()) {
        ADD_FAILURE() << url << ": an unknown annotation came back";
        continue;
      }
      EXPECT_TRUE(Encloses(PageDocument(url), *note, it->second)) << url << " restored";
    }
    if (compareOneByOne && !marks.empty()) SameAsOneByOne(url, marks);
    // The next page starts with an empty model.
    doc.savePage(url, true, false);
    host::win::ClearModalLog();
    return marks.size();
  }

  // Restoring all at once writes the body byte for byte as restoring one after the other does,
  // also with passages found by their text that overlap, nest and repeat the others.
  void SameAsOneByOne(const std::string& url,
                      const std::vector<std::pair<aNote*, Passage>>& marks) {
    const std::u16string text = PageDocument(url).doc().Text().text();
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const Passage a = marks[i].second, b = marks[(i + 1) % marks.size()].second;
      const Passage both{std::min(a.start, b.start), std::max(a.end, b.end)};
      for (Passage p : {a, both}) {
        aNote* stale = doc.addAnnotation(url, "MARK002", u"stale");
        stale->markedText = text.substr(p.start, p.end - p.start);
      }
    }
    std::u16string bodies[2];
    for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
      Show(url);
      StretchBatch batch;
      OneByOne single;
      restorePage(doc, std::u16string(url.begin(), url.end()), nullptr,
                  oneByOne ? static_cast<PassageWrapper&>(single) : batch);
      bodies[oneByOne] = BodyHtml(Frame(url).Get());
    }
    EXPECT_EQ(bodies[0], bodies[1]) << url;
    EXPECT_NE(bodies[0].find(u"MARK002"), std::u16string::npos) << url;
    host::win::ClearModalLog();
  }

  host::win::ScopedModalScript boxes;
};

std::vector<std::string> InstalledDocs() {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it("/usr/share/doc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string p = it->path().string();
    const bool ascii = std::all_of(p.begin(), p.end(), [](char c) {
      return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (ascii && it->is_regular_file(ec) &&
        (it->path().extension() == ".html" || it->path().extension() == ".htm"))
      files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Code that pages carry in their bodies, brackets and all: at the body's
// start, in its middle and after its last text.
std::string WithCodeInBody(std::string html) {
  const std::string head =
      "<style>p > b { x: '<' }</style><!-- a > b --><script>if (a < b && c > d) { x = "
      "\"</p>\"; }\n// <!--\n</script><textarea>t &lt; u\nv</textarea>";
  const std::string middle = "<!-- <p> --><noscript><p>no &lt;b&gt;</p></noscript>";
  const std::string tail = "<script>var a = 1 > 0;\n</script><!-- end -->";
  std::string lower(html.size(), ' ');
  std::transform(html.begin(), html.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  std::size_t end = lower.rfind("</body");
  if (end == std::string::npos) end = html.size();
  std::size_t mid = lower.find("</p>", end / 2);
  if (mid != std::string::npos && mid < end) html.insert(mid + 4, middle);
  html.insert(
      std::min(end + (mid != std::string::npos && mid < end ? middle.size() : 0), html.size()),
      tail);
  std::size_t body = lower.find("<body");
  std::size_t open = body == std::string::npos ? std::string::npos : html.find('>', body);
  if (open != std::string::npos) html.insert(open + 1, head);
  return html;
}

TEST_F(MarkRestoreCorpus, HostileFixtures) {
  for (const host::page::testing::Fixture& f : host::page::testing::HostileFixtures()) {
    std::size_t marks = MarkSaveRestore(Page(std::string(f.name) + ".html", "<body>" + f.html));
    EXPECT_GT(marks, 0u) << f.name;
  }
}

// Every page is a separate visit; under the sanitizers a whole run over many
// pages is slow, so 30 pages of at most 100 KB spread evenly over the sorted
// list are marked, three quarters of them with comments, scripts, styles or
// form fields in the body (MARGINO_ALL_DOCS marks every page). Each is marked
// as installed and again with code and a field added to its body.
TEST_F(MarkRestoreCorpus, InstalledDocumentation) {
  std::vector<std::string> all = InstalledDocs();
  const std::size_t kPages = std::getenv("MARGINO_ALL_DOCS") ? all.size() : 30;
  constexpr std::uintmax_t kMaxBytes = 100 * 1024;
  if (all.empty()) GTEST_SKIP() << "no HTML documentation installed";
  // Pages whose body holds comments, scripts, styles or form fields first.
  std::vector<std::string> withCode, plain;
  const bool everything = std::getenv("MARGINO_ALL_DOCS") != nullptr;
  for (const std::string& f : all) {
    if (!everything && std::filesystem::file_size(f) > kMaxBytes) continue;
    const std::string bytes = host::page::testing::ReadFile(f);
    std::string lower(bytes.size(), ' ');
    std::transform(bytes.begin(), bytes.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const std::size_t body = std::min(lower.find("<body"), lower.size());
    bool code = false;
    for (const char* tag : {"<!--", "<script", "<style", "<textarea", "<select", "<noscript"})
      code = code || lower.find(tag, body) != std::string::npos;
    (code ? withCode : plain).push_back(f);
  }
  std::vector<std::string> pages;
  auto spread = [&](const std::vector<std::string>& from, std::size_t count) {
    count = std::min(count, from.size());
    for (std::size_t i = 0; i < count; ++i) pages.push_back(from[i * from.size() / count]);
  };
  spread(withCode, kPages * 3 / 4);
  spread(plain, kPages - pages.size());
  std::size_t marks = 0;
  std::size_t injected = 0;
  for (const std::string& f : pages) {
    // Restoring one by one is slow under the sanitizers: a few pages compare it.
    marks += MarkSaveRestore("file://" + f, (&f - pages.data()) % 6 == 0);
    // The same page as served with what real sites add to the body.
    injected += MarkSaveRestore(Page("doc" + std::to_string(injected) + ".html",
                                     WithCodeInBody(host::page::testing::ReadFile(f))),
                                (&f - pages.data()) % 6 == 3);
  }
  marks += injected;
  std::cout << "installed docs: " << pages.size() << " of " << all.size() << " pages marked ("
            << withCode.size() << " with comments, scripts, styles or fields in the body), "
            << marks << " marks made and restored\n";
  EXPECT_GT(marks, pages.size());
}

}  // namespace
