// Session scripts: faulty lines with their messages and exit codes, the help and README lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/browser/session.h"
#include "host/browser/session_commands.h"
#include "host/browser/session_script.h"
#include "tests/support/scoped_prefix.h"
#include "tests/support/temp_dir.h"

namespace host::browser {
namespace {

struct Outcome {
  int code = 0;
  std::string transcript;
};

// Runs the script beside a small page (page.html) in a prefix of its own.
Outcome RunScript(const std::string& script) {
  support::testing::ScopedPrefix prefix;
  support::testing::TempDir dir;
  // Each call gets a prefix and a page folder of its own, so one case's registry values and files
  // stay out of the next case.
  std::ofstream(dir.path() + "/page.html")
      << "<html><head><title>Page</title></head><body><p>The quick brown fox jumps over the "
         "lazy dog.</p><p>The quick end.</p></body></html>";
  // The script sits beside page.html, and SessionSetup takes the script's folder as the session
  // folder ($SESSION), so `open page.html` resolves to this page.
  const std::string file = dir.path() + "/case.session";
  std::ofstream(file) << script;
  SessionOptions options;
  options.file = file;
  options.prefix = prefix.path();
  // The session writes its transcript to stdout; capturing from here to GetCapturedStdout turns it
  // into the string the cases compare.
  testing::internal::CaptureStdout();
  Outcome r;
  r.code = RunSession(options);
  r.transcript = testing::internal::GetCapturedStdout();
  return r;
}

// Trailing newlines are dropped first, so "a\nb\n\n" gives "b". Text without a newline comes back
// whole, and empty text gives "".
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// A script with the exit code it must end with: 0 for a clean run, 1 for a Failure, 2 for a
// ScriptError.
struct Case {
  std::string script;
  int code;
  const char* last;  // the transcript's last line
};

// On a mismatch, both expectations print the script and the whole transcript, so the output shows
// where the session stopped.
void Check(const Case& c) {
  Outcome r = RunScript(c.script);
  EXPECT_EQ(r.code, c.code) << c.script << "\n" << r.transcript;
  EXPECT_EQ(LastLine(r.transcript), c.last) << c.script << "\n" << r.transcript;
}

constexpr const char* kOpen = "open page.html\n";

TEST(SessionScript, LexicalAndCommandErrors) {
  const Case cases[] = {
      {"frobnicate\n", 2, "error in line 1: unknown command frobnicate"},
      {"\"open\" page.html\n", 2, "error in line 1: a command must not be quoted"},
      {"open \"page.html\n", 2, "error in line 1: a string is not closed"},
      {"open \"page\\q.html\"\n", 2, "error in line 1: unknown escape \\q"},
      {"open \"page.html\\", 2, "error in line 1: a string ends with a lone backslash"},
      {"# a comment\n\nback\n", 2, "error in line 3: no browser window is open"},
      {"menu \"Mark\"\n", 2, "error in line 1: menu comes right after a right click"},
  };
  for (const Case& c : cases) Check(c);
}

// Each count is the command's required value, with a leading word counted as one argument. `move
// 5` has one of two, `dump dir` lacks the folder after its word, and `reg set KEY NAME` lacks the
// value. click names its two forms instead of a count.
TEST(SessionScript, MissingArgumentsNameTheCountNeeded) {
  const Case cases[] = {
      {"open\n", 2, "error in line 1: open needs 1 argument(s)"},
      {"navigate\n", 2, "error in line 1: navigate needs 1 argument(s)"},
      {"window\n", 2, "error in line 1: window needs 1 argument(s)"},
      {"select\n", 2, "error in line 1: select needs 1 argument(s)"},
      {"key\n", 2, "error in line 1: key needs 1 argument(s)"},
      {"type\n", 2, "error in line 1: type needs 1 argument(s)"},
      {"move\n", 2, "error in line 1: move needs 1 argument(s)"},
      {"move 5\n", 2, "error in line 1: move needs 2 argument(s)"},
      {"drag\n", 2, "error in line 1: drag needs 1 argument(s)"},
      {"drag 1 2 3\n", 2, "error in line 1: drag needs 4 argument(s)"},
      {"toolbar\n", 2, "error in line 1: toolbar needs 1 argument(s)"},
      {"customize\n", 2, "error in line 1: customize needs 1 argument(s)"},
      {"bar \"Notes\"\n", 2, "error in line 1: bar needs 2 argument(s)"},
      {"scroll\n", 2, "error in line 1: scroll needs 1 argument(s)"},
      {"write a.txt\n", 2, "error in line 1: write needs 2 argument(s)"},
      {"broadcast\n", 2, "error in line 1: broadcast needs 1 argument(s)"},
      {"wait\n", 2, "error in line 1: wait needs 1 argument(s)"},
      {"answer\n", 2, "error in line 1: answer needs 1 argument(s)"},
      {"expect box\n", 2, "error in line 1: expect needs 2 argument(s)"},
      {"expect file a.txt\n", 2, "error in line 1: expect needs 3 argument(s)"},
      {"expect reg HKCU\\Software\\X v\n", 2, "error in line 1: expect needs 4 argument(s)"},
      {"reg set\n", 2, "error in line 1: reg needs 2 argument(s)"},
      {"reg set HKCU\\Software\\X v\n", 2, "error in line 1: reg needs 4 argument(s)"},
      {"register\n", 2, "error in line 1: register needs 1 argument(s)"},
      {"unregister\n", 2, "error in line 1: unregister needs 1 argument(s)"},
      {"dump\n", 2, "error in line 1: dump needs 1 argument(s)"},
      {"dump dir\n", 2, "error in line 1: dump needs 2 argument(s)"},
      {"dump file\n", 2, "error in line 1: dump needs 2 argument(s)"},
      {"dump reg\n", 2, "error in line 1: dump needs 2 argument(s)"},
      {"screenshot\n", 2, "error in line 1: screenshot needs 1 argument(s)"},
      {"click\n", 2, "error in line 1: click needs \"TEXT\" or X Y"},
      {"click 10\n", 2, "error in line 1: click needs \"TEXT\" or X Y"},
  };
  for (const Case& c : cases) Check(c);
}

// Arguments that are present but wrong are ScriptErrors as well. These include numbers that do not
// parse or overflow, unknown words, and a word table's unknown message with the word filled in, as
// in `unknown dump frob`.
TEST(SessionScript, WrongWordsAndNumbers) {
  const std::string open = kOpen;
  const Case cases[] = {
      {"back now\n", 2, "error in line 1: back takes no argument"},
      {"window x\n", 2, "error in line 1: a number was expected"},
      {"window 99999999999\n", 2, "error in line 1: a number is out of range"},
      {"window 2\n", 2, "error in line 1: no window 2"},
      {"wait -5\n", 2, "error in line 1: wait needs a positive time"},
      {"key ctrl+hyper+x\n", 2, "error in line 1: unknown modifier hyper"},
      {"key f13\n", 2, "error in line 1: unknown key f13"},
      {"key \"\"\n", 2, "error in line 1: empty key"},
      {"click a b\n", 2, "error in line 1: coordinates must be numbers"},
      {"click 1 2 sideways\n", 2, "error in line 1: unknown word sideways"},
      {"drag \"quick\" sideways\n", 2, "error in line 1: unknown word sideways"},
      {"move a b\n", 2, "error in line 1: a number was expected"},
      {"expect frob x\n", 2, "error in line 1: unknown expectation frob"},
      {"expect no html\n", 2, "error in line 1: unknown expectation no"},
      {"expect no page \"x\"\n", 2, "error in line 1: expect html or text"},
      {"expect reg HKXX\\Software v 1\n", 2,
       "error in line 1: unknown registry root in HKXX\\Software"},
      {"reg frob HKCU\\Software\n", 2, "error in line 1: reg takes set or delete"},
      {"dump frob\n", 2, "error in line 1: unknown dump frob"},
      {open + "select \"quick\" nth x\n", 2, "error in line 2: a number was expected"},
      {open + "click \"quick\" nth x\n", 2, "error in line 2: a number was expected"},
      {open + "scroll x\n", 2, "error in line 2: a number was expected"},
      {open + "click \"quick\" right\nmenu \"Copy\" now\n", 2,
       "error in line 2: menu needs an item, none, hover ITEM or screenshot PNG"},
      {open + "customize spin\n", 2, "error in line 2: customize takes move, remove or reset"},
      {open + "customize move \"Back\"\n", 2, "error in line 2: customize needs 3 argument(s)"},
      {open + "customize move \"Back\" x\n", 2, "error in line 2: a number was expected"},
  };
  for (const Case& c : cases) Check(c);
}

// These scripts are well formed but an expectation does not hold, so each ends with exit code 1
// and FAILED. Paths in the messages appear under their transcript names, such as $SESSION, and
// never as the temporary folder.
TEST(SessionScript, FailuresEndWithExitOne) {
  const std::string open = kOpen;
  const Case cases[] = {
      {open + "select \"quick\" nth 3\n", 1,
       "FAILED in line 2: text \"quick\" (occurrence 3) not found"},
      {open + "expect html \"<B>\"\n", 1, "FAILED in line 2: missing html \"<B>\""},
      {open + "expect no text \"quick\"\n", 1, "FAILED in line 2: unexpected text \"quick\""},
      {open + "expect text \"x\" in other.html\n", 1,
       "FAILED in line 2: no document at file://$SESSION/other.html"},
      {open + "back\n", 1, "FAILED in line 2: there is no page to go back to"},
      {open + "bar \"No such bar\" show\n", 1, "FAILED in line 2: no explorer bar \"No such bar\""},
      {open + "customize remove \"Nope\"\n", 1,
       "FAILED in line 2: no toolbar button \"Nope\" (there are: Back, Forward, Stop, Refresh, "
       "Home)"},
      {"expect file $SESSION/none.txt \"x\"\n", 1,
       "FAILED in line 1: file $SESSION/none.txt is missing"},
      {"expect no file $SESSION/page.html\n", 1,
       "FAILED in line 1: file $SESSION/page.html exists"},
      {"expect reg HKCU\\Software\\NoSuchKey v 1\n", 1,
       "FAILED in line 1: key HKCU\\Software\\NoSuchKey is missing"},
      {"dump file none.txt\n", 1, "FAILED in line 1: file $SESSION/none.txt is missing"},
      {"expect box \"Sure?\" answer Cancel\n", 1,
       "FAILED in line 1: 1 prepared answer(s) not used"},
  };
  for (const Case& c : cases) Check(c);
}

// Here nth 2 finds the page's second "quick". A run without errors ends with exit 0, and its last
// transcript line echoes the last command.
TEST(SessionScript, ACleanRunEndsWithExitZero) {
  Outcome r = RunScript(
      "open page.html\n"
      "select \"quick\" nth 2\n"
      "reg set HKCU\\Software\\Margino\\Test Name \"Tester\"\n"
      "expect reg HKCU\\Software\\Margino\\Test Name Tester\n"
      "expect text \"lazy dog\" in page.html\n"
      "close\n");
  EXPECT_EQ(r.code, 0) << r.transcript;
  EXPECT_EQ(LastLine(r.transcript), "> close");
}

// Tokenize reads `#` as part of a word only when exactly six hex digits follow and then a blank or
// the end of the line. Otherwise the `#` starts a comment: #12345 is too short, #1234567 too long,
// and #12345G not hex. Inside a word, as in x#123456, the `#` is never looked at, because an
// unquoted word ends only at a blank.
TEST(SessionScript, AColourIsAWordWhereACommentWouldStart) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"answer color #123456", {"answer", "color", "#123456"}},
      {"answer color #abcDEF # the dialog's colour", {"answer", "color", "#abcDEF"}},
      {"answer color #12345", {"answer", "color"}},
      {"answer color #1234567", {"answer", "color"}},
      {"answer color #12345G", {"answer", "color"}},
      {"# #123456", {}},
      {"click x#123456", {"click", "x#123456"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> got;
    for (const auto& t : host::browser::Tokenize(c.line)) got.push_back(t.text);
    EXPECT_EQ(got, c.tokens);
  }
}

// The help output must contain these exact lines. Every name from CommandNames must also appear as
// a whole line or at the start of a line followed by a space, so a command with words shows up as
// lines such as `dump windows`.
TEST(SessionCommands, HelpListsEachCommandWithItsArguments) {
  Outcome r = RunScript("help\n");
  EXPECT_EQ(r.code, 0) << r.transcript;
  std::set<std::string> lines;
  std::istringstream in(r.transcript);
  for (std::string l; std::getline(in, l);) lines.insert(l);
  for (const char* want :
       {"select \"TEXT\" [nth N] [in URL]", "back", "expect reg KEY NAME|@ VALUE",
        "reg delete KEY [NAME|@]", "dump windows", "dump dir FOLDER"})
    EXPECT_TRUE(lines.count(want)) << want << " missing from\n" << r.transcript;
  for (const std::string& name : CommandNames()) {
    bool listed = lines.count(name) > 0;
    for (const std::string& l : lines) listed = listed || l.rfind(name + " ", 0) == 0;
    EXPECT_TRUE(listed) << name;
  }
}

// The README's Sessions section names every command the table offers, in backquotes
// (`dump body|styles`, `register|unregister LIB`).
TEST(SessionCommands, ReadmeNamesEveryCommand) {
  // Without the source folder in the environment, the test fails instead of passing with nothing
  // checked.
  const char* source = std::getenv("MARGINO_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/README.md");
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string readme = ss.str();
  auto from = readme.find("## Sessions");
  ASSERT_NE(from, std::string::npos);
  // The section runs from its heading to the next level-two heading. When no such heading follows,
  // find returns npos and substr takes the rest of the file.
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::set<std::string> words;
  // Each backquoted span is split at spaces and bars, so `dump body|styles` yields dump, body and
  // styles. A final unpaired backquote is ignored.
  for (std::size_t open = section.find('`'); open != std::string::npos;) {
    std::size_t close = section.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string word;
    // The appended space flushes the last word. Doubled separators insert an empty word, which
    // matches no command name.
    for (char c : section.substr(open + 1, close - open - 1) + " ") {
      if (c == ' ' || c == '|') {
        words.insert(word);
        word.clear();
      } else {
        word += c;
      }
    }
    open = section.find('`', close + 1);
  }
  for (const std::string& name : CommandNames()) EXPECT_TRUE(words.count(name)) << name;
}

}  // namespace
}  // namespace host::browser
