// Session commands for modal boxes: the answer to the next one, or what the next one must say.
#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"

namespace host::browser {

void AnswerCommand(ScriptedSession& s, const Arguments& a) {
  if (a.IsWord(1, "color") || a.IsWord(1, "font")) return AnswerDialogCommand(s, a);
  if (a.IsWord(1, "OK"))
    s.answerer().Reply(1);
  else if (a.IsWord(1, "Cancel"))
    s.answerer().Reply(2);
  else
    s.answerer().Reply(1, Utf16(a[1]));
}

void ExpectBoxCommand(ScriptedSession& s, const Arguments& a) {
  win::ScriptedAnswerer::Prepared p;
  p.expectText = Utf16(a[2]);
  if (a.size() >= 5 && a[3] == "answer") {
    if (a.IsWord(4, "Cancel"))
      p.reply.button = 2;
    else if (a.quoted(4))
      p.reply.text = Utf16(a[4]);
  }
  s.answerer().Prepare(p);
}

}  // namespace host::browser
