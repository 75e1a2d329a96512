// Session commands that read a mailed message back: its fields, its attachments.
#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/session_commands.h"
#include "host/browser/transcript.h"
#include "host/mapi/mime_message.h"

namespace host::browser {

namespace {

// Resolves the name inside the session folder and hands the full path back for later messages.
// Fails if the file cannot be read or does not parse as a MIME message.
mapi::MailMessage ReadMail(ScriptedSession& s, const std::string& file, std::string* path) {
  bool ok = false;
  *path = s.setup().InSession(file);
  const std::string raw = ReadFile(*path, &ok);
  if (!ok) throw Failure("file " + *path + " is missing");
  mapi::MailMessage m;
  if (!mapi::ParseMimeMessage(raw, &m)) throw Failure("file " + *path + " is no mail message");
  return m;
}

}  // namespace

// The mail file is argument 2. The subject and body are quoted exactly, and each attachment is
// listed with its name and type.
void DumpMailCommand(ScriptedSession& s, const Arguments& a) {
  std::string path;
  const mapi::MailMessage m = ReadMail(s, a[2], &path);
  Transcript("mail " + path + ":");
  Transcript("subject: \"" + m.subject + "\"");
  Transcript("body: \"" + m.body + "\"");
  // The size is counted with the session's folders named, so that it does not depend on where
  // the checkout lies.
  for (const mapi::Attachment& at : m.attachments)
    Transcript("attachment \"" + at.fileName + "\" (" + at.contentType + "), " +
               std::to_string(TranscriptText(at.bytes).size()) + " bytes");
}

// Argument 2 is the mail file, 3 the attachment name and 4 the file holding the expected bytes.
void ExpectMailCommand(ScriptedSession& s, const Arguments& a) {
  std::string path;
  const mapi::MailMessage m = ReadMail(s, a[2], &path);
  bool ok = false;
  const std::string file = s.setup().InSession(a[4]);
  const std::string bytes = ReadFile(file, &ok);
  if (!ok) throw Failure("file " + file + " is missing");
  // The name is expanded like other session paths before comparing; the first attachment with that
  // name decides, and its bytes must match exactly.
  const std::string name = s.setup().Expand(a[3]);
  for (const mapi::Attachment& at : m.attachments) {
    if (at.fileName != name) continue;
    if (at.bytes != bytes)
      throw Failure("attachment \"" + a[3] + "\" of " + path + " differs from " + file);
    return;
  }
  throw Failure("no attachment \"" + a[3] + "\" in " + path);
}

}  // namespace host::browser
