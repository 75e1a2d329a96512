// The restore check over fixture pages with files of valid, stale and crafted records (the fuzz
// target's seeds), and the faults the check exists to catch.
#include "tests/fuzz/restore_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/page/page.h"
#include "host/page/serializer.h"
#include "marking/stretch_batch.h"
#include "model/my_doc.h"
#include "platform/text.h"
#include "store/annotation_writer.h"

namespace {

using restore_fuzz::Input;

// Reads a file below the folder named by MARGINO_TEST_SOURCE_DIR. The result is empty when that
// variable is unset or the file cannot be opened, because an unopened stream yields no characters.
// The first test's emptiness assertion is where such a miss shows.
std::string SourceFile(const std::string& path) {
  const char* root = std::getenv("MARGINO_TEST_SOURCE_DIR");
  if (!root) return {};
  std::ifstream in(std::string(root) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture pages: scripts, styles, comments, NOSCRIPT, form fields, tables, frames.
std::vector<std::pair<std::string, std::string>> Pages() {
  std::vector<std::pair<std::string, std::string>> pages;
  // Each page is named by its file's stem, so "host/page/testdata/scripts.html" becomes "scripts".
  // These names must stay distinct, because each one is also the file a refreshed seed is written
  // to.
  for (const char* path :
       {"host/page/testdata/scripts.html", "host/page/testdata/comments.html",
        "host/page/testdata/textarea.html", "host/page/testdata/tables.html",
        "host/page/testdata/entities.html", "host/page/testdata/nested_inline.html",
        "host/page/testdata/pre.html", "host/page/testdata/br.html",
        "host/page/testdata/nonascii.html", "tests/pages/sentences.html", "tests/pages/frames.html",
        "tests/pages/self.html", "tests/e2e/pages/notes.html"}) {
    const std::string name = std::filesystem::path(path).stem().string();
    pages.emplace_back(name, SourceFile(path));
  }
  // An inline page with input, select, textarea, button and NOSCRIPT content, none of which comes
  // from a fixture file.
  pages.emplace_back(
      "form",
      "<html><body><form><p>Name <input name=n value=\"a &amp; b\"> and more</p>"
      "<select name=s><option selected>first choice<option>second</select>"
      "<textarea>kept <b>as</b> is</textarea><button>Send it</button></form>"
      "<noscript><p>no script here</p></noscript><p>after the form</p></body></html>");
  return pages;
}

// Words of the page's text (three letters or more), at its start, middle and end.
std::vector<std::u16string> SpreadWords(const std::u16string& text) {
  // Splits on space, CR, LF, tab and U+00A0, and keeps the pieces of three or more characters. The
  // appended space flushes the last word. For "One to two three four" the kept words are One, two,
  // three, four; with more than three, the result is front, words[4/2] and back: One, three, four.
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text + u" ") {
    if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == 0xA0) {
      if (word.size() >= 3) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.size() <= 3) return words;
  return {words.front(), words[words.size() / 2], words.back()};
}

// A named input for the check together with the count the check's lastPlaced() must report for it.
struct Seed {
  std::string name;
  Input input;
  std::size_t placed;  // how many of its records go into the page
};

// Notes kept by a model that only writes files.
class FileMaker {
 public:
  // Stamps each note with the same owner and time that the model's own functions return, so
  // records differ only in what the caller passes. Callers can still overwrite owner through the
  // returned pointer.
  aNote* Add(const std::string& address, const char* kind, std::u16string bookmark,
             std::u16string text) {
    aNote* note = doc_.addAnnotation(address, kind, std::move(bookmark));
    note->markedText = std::move(text);
    note->owner = u"Ann";
    note->timestamp = 46000.25;
    return note;
  }
  // The pointers are borrowed from doc_ and follow its annotation order. They stay valid only
  // while this FileMaker lives, and the file is formatted for restore_fuzz::kAddress.
  std::string File() {
    std::vector<aNote*> notes;
    for (auto& n : doc_.annotations) notes.push_back(n.get());
    return store::FormatAnnotationFile(AnsiToWide(restore_fuzz::kAddress), notes, '.');
  }

 private:
  // Both functions return fixed values, so a note's stamp never depends on the clock or the user
  // running the test.
  myDoc doc_{nullptr, {[] { return 46000.25; }, [] { return std::u16string(u"Ann"); }}};
};

// Each page with its words marked by bookmark, as a mark and as a note, and with the last one's
// bookmark gone stale so that it is found by its text.
std::vector<Seed> PageSeeds() {
  // For each page, marks up to three words by the bookmark the page's own text range gives. The
  // words' kinds cycle as MARK001, NOTE001, MARK002.
  std::vector<Seed> seeds;
  for (const auto& [name, html] : Pages()) {
    host::page::Page page = host::page::Page::Load(html, AnsiToWide(restore_fuzz::kAddress));
    FileMaker file;
    std::size_t placed = 0;
    const char* kinds[] = {"MARK001", "NOTE001", "MARK002"};
    const std::vector<std::u16string> words = SpreadWords(page.BodyText());
    for (std::size_t i = 0; i < words.size(); ++i) {
      // A fresh range over the whole body is made for each word, so each search starts from the
      // body and not from where the previous match left the range.
      auto body = page.document()->get_body().Query<IHTMLBodyElement>();
      ComPtr<IHTMLTxtRange> range = body->createTextRange();
      // A word the range cannot find gets no record and is not counted in placed.
      if (!range->findText(words[i], 0, 0)) continue;
      // The last record gets a bookmark the page did not give it. The check still expects it
      // placed, which it can only be by its text.
      const bool stale = i + 1 == words.size();
      file.Add(restore_fuzz::kAddress, kinds[i % 3], stale ? u"9,9,1" : range->getBookmark(),
               range->get_text());
      ++placed;
    }
    seeds.push_back({name, {html, file.File()}, placed});
  }
  return seeds;
}

// Records a received or damaged file may hold, on a page with a script, a comment and a field.
std::vector<Seed> CraftedSeeds() {
  // Every crafted seed uses the sentences page unless it brings its own markup.
  const std::string page = SourceFile("tests/pages/sentences.html");
  std::vector<Seed> seeds;
  {
    FileMaker file;
    // A kind, an owner and a note text each carrying markup-breaking characters. All three records
    // are still expected to be placed.
    file.Add(restore_fuzz::kAddress, "MARK001\" onclick=\"alert(1)", u"x", u"lonely fence");
    aNote* owner = file.Add(restore_fuzz::kAddress, "MARK002", u"y", u"closing word");
    owner->owner = u"<script>alert(2)</script>";
    aNote* note = file.Add(restore_fuzz::kAddress, "NOTE001", u"z", u"bold");
    note->noteText = u"--> <b>out</b> <!--";
    seeds.push_back({"injection", {page, file.File()}, 3});
  }
  {
    FileMaker file;
    // Of these four records only the last counts as placed. The first two carry another address
    // and the same address in capitals, and the third's text is not on the page.
    file.Add("file:///fuzz/other.html", "MARK001", u"x", u"Look here");
    file.Add("FILE:///FUZZ/PAGE.HTML", "MARK001", u"y", u"over there");
    file.Add(restore_fuzz::kAddress, "MARK001", u"z", u"a passage the page does not have");
    file.Add(restore_fuzz::kAddress, "MARK001", u"w", u"Some bold words");
    seeds.push_back({"foreign_and_missing", {page, file.File()}, 1});
  }
  {
    // Overlapping and nested passages, one across elements, one inside NOSCRIPT's text.
    FileMaker file;
    // Records whose passages overlap, nest inside one another, and run across a paragraph break.
    file.Add(restore_fuzz::kAddress, "MARK001", u"a", u"Then over there");
    file.Add(restore_fuzz::kAddress, "MARK002", u"b", u"over");
    file.Add(restore_fuzz::kAddress, "NOTE001", u"c", u"bold words in");
    file.Add(restore_fuzz::kAddress, "MARK001", u"d", u"fence\r\n\r\nA long");
    seeds.push_back({"overlapping", {page, file.File()}, 4});
  }
  {
    // The stamp of a file's owner holding characters a parser replaces, on a page whose tag
    // names hold "<".
    FileMaker file;
    // Gives the file's owner control characters in the C1 range and below.
    file.Add(restore_fuzz::kAddress, "MARK001", u"a", u"itself.")->owner = u"A\u009D\u0001\u0081n";
    file.Add(restore_fuzz::kAddress, "NOTE001", u"b", u"page");
    seeds.push_back({"odd_names_and_owner",
                     {"<mh<>x<p a<b=1>A page that frames itself.</p></mh<>", file.File()},
                     2});
  }
  {
    FileMaker file;
    file.Add(restore_fuzz::kAddress, "MARK001", u"a", u"Look here");
    file.Add(restore_fuzz::kAddress, "MARK002", u"b", u"lonely fence");
    std::string bytes = file.File();
    // Cuts the file 20 bytes past the start of "MARK002", so the first record is whole and the
    // second is truncated, leaving one placed.
    seeds.push_back({"cut_short", {page, bytes.substr(0, bytes.find("MARK002") + 20)}, 1});
  }
  return seeds;
}

// Names a seed in failure messages.
std::string Show(const Seed& seed) { return seed.name; }

TEST(RestoreFuzzTest, FixturePagesAndFilesKeepTheRestoreProperties) {
  // One world serves every seed, and lastPlaced() is read right after each Check, before the next
  // seed replaces it.
  restore_fuzz::RestoreWorld world;
  std::vector<Seed> seeds = PageSeeds();
  for (Seed& s : CraftedSeeds()) seeds.push_back(std::move(s));
  for (const Seed& seed : seeds) {
    ASSERT_FALSE(seed.input.page.empty()) << Show(seed);
    EXPECT_EQ(world.Check(seed.input), "") << Show(seed) << "\n" << world.detail();
    EXPECT_EQ(world.lastPlaced(), seed.placed) << Show(seed);
  }
  // MARGINO_FUZZ_SEED_DIR=tests/fuzz/seeds refreshes the seed corpus.
  if (const char* dir = std::getenv("MARGINO_FUZZ_SEED_DIR"))
    for (const Seed& seed : seeds)
      std::ofstream(std::string(dir) + "/" + seed.name + ".txt", std::ios::binary)
          << restore_fuzz::JoinInput(seed.input);
}

// Checks the committed corpus. It requires at least one seed file and at least one placed record
// across all of them, so an empty or all-foreign corpus fails.
TEST(RestoreFuzzTest, SeedCorpusKeepsTheRestoreProperties) {
  const char* root = std::getenv("MARGINO_TEST_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  restore_fuzz::RestoreWorld world;
  std::size_t seeds = 0, placed = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(root) / "tests/fuzz/seeds")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(world.Check(restore_fuzz::SplitInput(bytes)), "") << entry.path() << "\n"
                                                                << world.detail();
    placed += world.lastPlaced();
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
  EXPECT_GT(placed, 0u);
}

// The page is what precedes the first separator, and the file is everything after it, including
// any later separators.
TEST(RestoreFuzzTest, InputSplitsAtTheFirstSeparator) {
  const struct {
    std::string bytes, page, file;
  } cases[] = {
      {"<p>a</p>", "<p>a</p>", ""},
      {"<p>a</p>\n--annotation file--\nF", "<p>a</p>", "F"},
      {"\n--annotation file--\n", "", ""},
      {"P\n--annotation file--\nF\n--annotation file--\nG", "P", "F\n--annotation file--\nG"},
  };
  for (const auto& c : cases) {
    const Input input = restore_fuzz::SplitInput(c.bytes);
    EXPECT_EQ(input.page, c.page) << c.bytes;
    EXPECT_EQ(input.file, c.file) << c.bytes;
    // Joining is only compared when the input held a separator. An input without one, such as the
    // first case, does not come back byte for byte.
    if (c.bytes.find(restore_fuzz::kSeparator) != std::string::npos) {
      EXPECT_EQ(restore_fuzz::JoinInput(input), c.bytes);
    }
  }
}

// The marker's wrapper, then a fault done to the page.
class SpoilingWrapper final : public PassageWrapper {
 public:
  // Wraps passages through the marker's own StretchBatch, then damages the page after the batch's
  // work. The check thus sees a restore whose wrapping went through, with one fault laid on top.
  SpoilingWrapper(host::page::Document& doc, std::function<void(host::page::Document&)> spoil)
      : doc_(doc), spoil_(std::move(spoil)) {}
  void Add(std::int32_t number, const std::u16string& open, const std::u16string& close,
           IHTMLTxtRange* range) override {
    batch_.Add(number, open, close, range);
  }
  // The spoil runs only after batch_.Flush. Mutated() is then called so the document registers the
  // spoil as a change.
  void Flush(const std::function<bool(std::int32_t)>& keep) override {
    batch_.Flush(keep);
    spoil_(doc_);
    doc_.Mutated();
  }

 private:
  StretchBatch batch_;
  host::page::Document& doc_;
  std::function<void(host::page::Document&)> spoil_;
};

// Walks the tree in document order from the root and returns the first node matching tag, or null.
// The spoils dereference the result without checking, so their pages must hold the tag.
host::page::Node* First(host::page::Document& doc, std::u16string_view tag) {
  for (host::page::Node* n = doc.root(); n; n = n->NextInOrder(doc.root()))
    if (n->Is(tag)) return n;
  return nullptr;
}

// Returns the first text node whose data equals the argument exactly, or null when there is none.
host::page::Node* TextNode(host::page::Document& doc, std::u16string_view data) {
  for (host::page::Node* n = doc.root(); n; n = n->NextInOrder(doc.root()))
    if (n->IsText() && n->data() == data) return n;
  return nullptr;
}

// One page, one record and a list of spoils, each paired with the exact problem text Check must
// return. The "nothing" case returns empty.
TEST(RestoreFuzzTest, TheCheckNamesEachFaultARestoreCouldDo) {
  using host::page::Document;
  using host::page::Node;
  const std::string page =
      "<html><body><p>One <b>two</b> three<!--c--> four</p><script>var s = 1;</script>"
      "<table><tr><td>cell</td></tr></table><p><input value=v> five</p></body></html>";
  FileMaker file;
  file.Add(restore_fuzz::kAddress, "MARK001", u"x", u"two three");
  const Input input{page, file.File()};
  const struct {
    const char* name;
    std::function<void(Document&)> spoil;
    std::string problem;
  } cases[] = {
      {"nothing", [](Document&) {}, ""},
      {"text", [](Document& d) { TextNode(d, u"two")->data() = u"too"; },
       "the body's text changed"},
      {"script", [](Document& d) { First(d, u"script")->first()->data() = u"var s = 2;"; },
       "a script, style, comment or form field changed"},
      {"field", [](Document& d) { First(d, u"input")->SetAttr(u"value", u"w"); },
       "a script, style, comment or form field changed"},
      {"element",
       [](Document& d) {
         Node* b = First(d, u"b");
         host::page::NodeRef i = Node::MakeElement(u"i");
         i->Append(b->first()->Detach());
         b->Append(std::move(i));
       },
       "an element other than the SPANs changed"},
      {"attribute", [](Document& d) { First(d, u"span")->SetAttr(u"onclick", u"x()"); },
       "a SPAN with the attribute onclick"},
      {"span in a row",
       [](Document& d) {
         Node* td = First(d, u"td");
         Node* tr = td->parent();
         host::page::NodeRef span = Node::MakeElement(u"span");
         span->SetAttr(u"class", u"MARK001");
         span->SetAttr(u"id", u"s1");
         // Unwraps the restore's own SPAN first by moving its children out before it. That leaves
         // the new SPAN around the cell as the only one, a SPAN directly in a row.
         Node* ours = First(d, u"span");
         while (Node* c = ours->first()) ours->parent()->InsertBefore(c->Detach(), ours);
         ours->Detach();
         span->Append(td->Detach());
         tr->Append(std::move(span));
       },
       "the restored body does not parse to itself"},
      {"comment moved",
       [](Document& d) {
         Node* p = First(d, u"p");
         Node* comment = nullptr;
         // The loop keeps the last comment inside the first P. Moving it to the P's front leaves
         // the text unchanged but changes the body's structure.
         for (Node* n = p; n; n = n->NextInOrder(p))
           if (n->type() == host::page::NodeType::Comment) comment = n;
         p->InsertBefore(comment->Detach(), p->first());
       },
       "without the SPANs the body differs"},
  };
  restore_fuzz::RestoreWorld world;
  for (const auto& c : cases) {
    // Copies the case's spoil so the factory lambda owns it, rather than referring to the loop
    // variable.
    auto spoil = c.spoil;
    EXPECT_EQ(
        world.Check(input,
                    [spoil](Document& d) { return std::make_unique<SpoilingWrapper>(d, spoil); }),
        c.problem)
        << c.name;
  }
}

// Without a doctype a TABLE stays inside an open P and foster parenting puts what the table
// holds before it, into that P: a P inside a P, which no markup parses to. Pasting the body's
// markup back makes two Ps and an empty one, as a browser's paste of it does; the restore is
// held to that, and a fault beyond it is still named.
TEST(RestoreFuzzTest, ABodyItsMarkupDoesNotGiveBackIsHeldToWhatItsMarkupPastesTo) {
  using host::page::Document;
  using host::page::Node;
  // The table opens inside a P with no doctype, the case the comment above describes.
  const std::string page = "<p><table>\n id<p>The <b>quick <i>brown</i> fox</b> and the dog</p>";
  // A title with a line feed is one the paste parses; a plain one lets it keep the nodes.
  std::vector<Input> inputs;
  // The same record appears once under a plain owner and once under one with a line feed, giving
  // two inputs per case.
  for (const char16_t* owner : {u"Ann", u"Ann\nmarked"}) {
    FileMaker file;
    file.Add(restore_fuzz::kAddress, "MARK001", u"x", u"brown fox")->owner = owner;
    inputs.push_back({page, file.File()});
  }
  const struct {
    const char* name;
    std::function<void(Document&)> spoil;
    std::string problem;
  } cases[] = {
      {"nothing", [](Document&) {}, ""},
      {"an element added",
       [](Document& d) {
         Node* b = First(d, u"b");
         // Puts a new U first inside B, holding what was B's first child.
         host::page::NodeRef u = Node::MakeElement(u"u");
         u->Append(b->first()->Detach());
         b->InsertBefore(std::move(u), b->first());
       },
       "an element other than the SPANs changed"},
      {"text moved",
       [](Document& d) {
         Node* b = First(d, u"b");
         // Moves B's first child out to just before B. The text stays the same but B no longer
         // holds it.
         b->parent()->InsertBefore(b->first()->Detach(), b);
       },
       "without the SPANs the body differs"},
  };
  restore_fuzz::RestoreWorld world;
  for (const auto& c : cases)
    for (const Input& input : inputs) {
      auto spoil = c.spoil;
      EXPECT_EQ(
          world.Check(input,
                      [spoil](Document& d) { return std::make_unique<SpoilingWrapper>(d, spoil); }),
          c.problem)
          << c.name << "\n"
          << world.detail();
      // Without a spoil, both inputs must place their single record.
      if (c.problem.empty()) {
        EXPECT_EQ(world.lastPlaced(), 1u);
      }
    }
}

}  // namespace
