// The table of session commands and the dispatch through it.
#include "host/browser/session_commands.h"

#include <fstream>
#include <sstream>

#include "host/browser/command_handlers.h"
#include "host/browser/session_script.h"

namespace host::browser {
namespace {

// Each entry gives a word, its usage grammar, the count Run passes to Arguments::Need, and its
// handler. For a nested word, the outer entry's count is checked first, then the word's own.
constexpr CommandSpec kExpectations[] = {
    {"box", "\"TEXT\" [answer Cancel|\"TEXT\"]", 2, ExpectBoxCommand},
    {"html", "\"TEXT\" [in URL]", 2, ExpectInPageCommand},
    {"text", "\"TEXT\" [in URL]", 2, ExpectInPageCommand},
    {"no", "html|text \"TEXT\" [in URL], or file PATH", 2, ExpectNoCommand},
    {"file", "PATH \"TEXT\"", 3, ExpectFileCommand},
    {"reg", "KEY NAME|@ VALUE", 4, ExpectRegCommand},
    {"hive", "sound (its integrity check passes, no writer holds its lock)", 2, ExpectHiveCommand},
    {"mail", "PATH \"NAME\" FILE (the attachment NAME holds FILE's bytes)", 4, ExpectMailCommand},
    {"color", "\"TEXT\" #RRGGBB [nth N] [in URL] (the colour most of the drawn passage shows)", 3,
     ExpectColorCommand},
};
// A WordTable pairs a word list with the message for an unknown word, where "{}" is replaced by
// that word.
constexpr WordTable kExpect{kExpectations, "unknown expectation {}"};

constexpr CommandSpec kRegistryChanges[] = {
    {"set", "KEY NAME|@ \"VALUE\"", 4, RegSetCommand},
    {"delete", "KEY [NAME|@]", 2, RegDeleteCommand},
};
constexpr WordTable kReg{kRegistryChanges, "reg takes set or delete"};

constexpr CommandSpec kDumps[] = {
    {"body", "[in URL]", 1, DumpBodyCommand}, {"styles", "[in URL]", 1, DumpStylesCommand},
    {"dir", "FOLDER", 2, DumpDirCommand},     {"file", "PATH", 2, DumpFileCommand},
    {"reg", "KEY", 2, DumpRegCommand},        {"windows", "", 1, DumpWindowsCommand},
    {"toolbar", "", 1, DumpToolbarCommand},   {"mail", "PATH", 2, DumpMailCommand},
    {"view", "[in URL]", 1, DumpViewCommand},
};
constexpr WordTable kDump{kDumps, "unknown dump {}"};

// Adding a command: a line here, its handler in the file of its concern, declared in
// command_handlers.h, and its name in the README's list.
constexpr CommandSpec kCommands[] = {
    // Windows, pages, selection.
    {"open", "URL", 1, OpenCommand},
    {"navigate", "URL", 1, NavigateCommand},
    {"back", "", 0, BackCommand},
    {"forward", "", 0, ForwardCommand},
    {"reload", "", 0, ReloadCommand},
    {"close", "", 0, CloseCommand},
    {"window",
     "N|\"TITLE\" [N] (a window of program N that `run` started, by default the last one)", 1,
     WindowCommand},
    {"select", "\"TEXT\" [nth N] [in URL]", 1, SelectCommand},
    {"scroll", "PIXELS [in URL]", 1, ScrollCommand},
    {"wheel", "NOTCHES [in URL] (positive: up the page)", 1, WheelCommand},
    // Input.
    {"key", "CHORD...", 1, KeyCommand},
    {"type", "\"TEXT\"", 1, TypeCommand},
    {"click",
     "\"TEXT\"|X Y [right] [double] [alt] [ctrl] [shift] [nth N] [in URL], or note PART [double] "
     "[nth N], or find \"CAPTION\", or help (the program's caption help button; the next click "
     "asks for help), or \"CAPTION\" all (in every running program at once)",
     0, ClickCommand},
    {"move", "\"TEXT\"|X Y [in URL]", 1, MoveCommand},
    {"drag",
     "\"TEXT\"|X1 Y1 X2 Y2 [alt] [ctrl] [shift] [nth N] [in URL], or note PART DX DY [nth N]", 1,
     DragCommand},
    {"menu",
     "\"ITEM\"|none|hover \"ITEM\"|screenshot PNG (right after a right click, a toolbar button, "
     "a drag or view)",
     0, MenuCommand},
    {"wait", "MS", 1, WaitCommand},
    // The browser's toolbar and bars.
    {"toolbar", "\"LABEL\" [dropdown]", 1, ToolbarCommand},
    {"customize", "move \"LABEL\" INDEX|remove \"LABEL\"|reset", 1, CustomizeCommand},
    {"bar", "\"TITLE\" show|hide|focus|close", 2, BarCommand},
    {"view", "", 0, ViewCommand},
    // Boxes, answers and expectations.
    {"answer", "OK|Cancel|\"TEXT\"|color #RRGGBB|font \"NAME\" SIZE [bold] [italic]", 1,
     AnswerCommand},
    {"expect", "", 2, nullptr, &kExpect},
    // Registry, files, libraries, other processes.
    {"reg", "", 2, nullptr, &kReg},
    {"register", "LIB", 1, RegisterCommand},
    {"unregister", "LIB", 1, RegisterCommand},
    {"write", "PATH \"TEXT\"", 2, WriteCommand},
    {"broadcast", "\"MESSAGE\"", 1, BroadcastCommand},
    {"run",
     "PROGRAM [ARGS...] (beside any running; then window, click, key, type, choose, answer, "
     "screenshot drive it)",
     1, RunProgramCommand},
    {"choose", "\"ITEM\" in \"BOX\"", 3, ChooseCommand},
    // What the transcript shows.
    {"dump", "", 1, nullptr, &kDump},
    {"screenshot", "PNG", 1, ScreenshotCommand},
    {"help", "", 0, HelpCommand},
};

// Linear search, so with duplicate names the first entry wins. The same word may appear in
// different tables, as `file` and `reg` do.
const CommandSpec* Find(std::span<const CommandSpec> table, const std::string& name) {
  for (const CommandSpec& c : table)
    if (c.name == name) return &c;
  return nullptr;
}

void Run(const CommandSpec& c, ScriptedSession& s, const Arguments& a) {
  a.Need(c.required);
  // Entries with no handler carry a word table instead; a[1] selects the word.
  if (!c.words) return c.run(s, a);
  const CommandSpec* w = Find(c.words->words, a[1]);
  if (!w) {
    std::string message(c.words->unknown);
    if (auto at = message.find("{}"); at != std::string::npos) message.replace(at, 2, a[1]);
    throw ScriptError(message);
  }
  // Example: `reg set KEY NAME "V"` finds reg, checks Need(2), finds set in kReg, then checks
  // Need(4) and runs RegSetCommand.
  Run(*w, s, a);
}

std::string Usage(std::string_view name, std::string_view grammar) {
  std::string line(name);
  // The grammar is appended only when it is not empty. For example, `back` prints alone and `wait`
  // prints as "wait MS".
  if (!grammar.empty()) line += " " + std::string(grammar);
  return line;
}

}  // namespace

void RunCommand(ScriptedSession& session, const Arguments& args) {
  const CommandSpec* c = Find(kCommands, args.name());
  if (!c) throw ScriptError("unknown command " + args.name());
  Run(*c, session, args);
}

// Only top-level names are listed, not the words inside tables.
std::vector<std::string> CommandNames() {
  std::vector<std::string> r;
  for (const CommandSpec& c : kCommands) r.emplace_back(c.name);
  return r;
}

std::vector<std::string> CommandHelp() {
  std::vector<std::string> r;
  for (const CommandSpec& c : kCommands) {
    if (!c.words) {
      r.push_back(Usage(c.name, c.grammar));
      continue;
    }
    // A word table lists one usage line per word, such as `expect box "TEXT" ...`; the outer
    // entry's own grammar is not used.
    for (const CommandSpec& w : c.words->words)
      r.push_back(Usage(c.name, Usage(w.name, w.grammar)));
  }
  return r;
}

std::string ReadFile(const std::string& path, bool* ok) {
  // Binary mode keeps the bytes unchanged, with no CRLF translation. A file that cannot be opened
  // gives an empty string with *ok false, and ok must not be null.
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream ss;
  if (in) ss << in.rdbuf();
  return ss.str();
}

}  // namespace host::browser
