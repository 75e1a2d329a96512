// The session's commands: one table of names, argument grammars and handlers.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/browser/command_arguments.h"

namespace host::browser {

class ScriptedSession;

using CommandHandler = void (*)(ScriptedSession& session, const Arguments& args);

struct WordTable;

// One command, or one word of a command that takes a word first (`dump body`).
struct CommandSpec {
  std::string_view name;
  // The arguments as `help` lists them: fixed words, "TEXT" for text, capitals for values,
  // [optional parts], a|b for alternatives.
  std::string_view grammar;
  // Arguments the line needs, a word included: fewer give "NAME needs N argument(s)".
  std::size_t required;
  CommandHandler run = nullptr;
  // Set instead of run: the command's first argument picks the handler from these.
  const WordTable* words = nullptr;
};

struct WordTable {
  std::span<const CommandSpec> words;
  // The script error for a word not in the table; "{}" stands for the word.
  std::string_view unknown;
};

// Runs the command the line names. Throws ScriptError or Failure.
void RunCommand(ScriptedSession& session, const Arguments& args);

// The commands the table offers, in its order.
std::vector<std::string> CommandNames();
// One line a command (a word of a command with words): its name and its grammar.
std::vector<std::string> CommandHelp();

// A whole file as bytes; *ok tells whether it could be read.
std::string ReadFile(const std::string& path, bool* ok);

}  // namespace host::browser
