// The host's mail library, loaded by name as the platform's Simple MAPI is:
// MAPISendMail composes an RFC 5322 message and hands it to the desktop's
// mail composer, or, without a desktop, leaves it in the prefix's outbox.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/mapi/mail_handoff.h"
#include "host/mapi/mime_message.h"
#include "host/text/utf.h"
#include "host/win/clock.h"
#include "platform/mapi.h"
#include "platform/modal.h"
#include "platform/system.h"
#include "platform/text.h"

namespace host::mapi {

namespace {

// The system hands ANSI text; the message is UTF-8.
std::string Utf8Of(const char* ansi) {
  return ansi ? text::Utf16ToUtf8(AnsiToWide(ansi)) : std::string();
}

// "SMTP:ann@example.org" is the address ann@example.org.
std::string AddressOf(const MapiRecipDesc& r) {
  std::string a = Utf8Of(r.lpszAddress);
  if (a.size() > 5 && (a.compare(0, 5, "SMTP:") == 0 || a.compare(0, 5, "smtp:") == 0))
    a = a.substr(5);
  return a.empty() ? Utf8Of(r.lpszName) : a;
}

// Reads an attachment; MAPI's code for what went wrong, or SUCCESS_SUCCESS.
ULONG ReadAttachment(const MapiFileDesc& f, Attachment* out) {
  if (!f.lpszPathName || !*f.lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
  const std::string path = f.lpszPathName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return MAPI_E_ATTACHMENT_NOT_FOUND;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (!in || !(bytes << in.rdbuf())) {
    // An empty file reads nothing and is still an attachment.
    if (!in.is_open()) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  }
  out->bytes = bytes.str();
  out->fileName =
      f.lpszFileName && *f.lpszFileName
          ? Utf8Of(f.lpszFileName)
          : text::Utf16ToUtf8(AnsiToWide(std::filesystem::path(path).filename().string()));
  out->contentType = "text/html";
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext != ".html" && ext != ".htm" && ext != ".HTML" && ext != ".HTM")
    out->contentType = "application/octet-stream";
  return SUCCESS_SUCCESS;
}

ULONG Send(const MapiMessage& m, FLAGS flags) {
  const bool dialog = (flags & MAPI_DIALOG) != 0;
  // Without the compose window nobody can name a recipient.
  if (!dialog && m.nRecipCount == 0) return MAPI_E_UNKNOWN_RECIPIENT;
  MailMessage mail;
  ComposerRequest composer;
  mail.subject = Utf8Of(m.lpszSubject);
  mail.body = Utf8Of(m.lpszNoteText);
  composer.subject = mail.subject;
  composer.body = mail.body;
  mail.date = win::Now();
  mail.from = GetUserName() + "@localhost";
  if (m.lpOriginator) mail.from = AddressOf(*m.lpOriginator);
  for (ULONG i = 0; m.lpRecips && i < m.nRecipCount; ++i) {
    const MapiRecipDesc& r = m.lpRecips[i];
    const char* kind = r.ulRecipClass == 2 ? "Cc" : r.ulRecipClass == 3 ? "Bcc" : "To";
    if (r.ulRecipClass > 3) return MAPI_E_BAD_RECIPTYPE;
    // A name given without an address is the address itself.
    const std::string name = r.lpszAddress && *r.lpszAddress ? Utf8Of(r.lpszName) : "";
    mail.recipients.push_back({kind, name, AddressOf(r)});
    (r.ulRecipClass == 2   ? composer.cc
     : r.ulRecipClass == 3 ? composer.bcc
                           : composer.to)
        .push_back(AddressOf(r));
  }
  for (ULONG i = 0; m.lpFiles && i < m.nFileCount; ++i) {
    Attachment a;
    if (ULONG error = ReadAttachment(m.lpFiles[i], &a); error != SUCCESS_SUCCESS) {
      // The composer tells the user itself; a caller that asked for no window hears the code only.
      if (dialog) {
        const std::string path = m.lpFiles[i].lpszPathName ? m.lpFiles[i].lpszPathName : "";
        MessageBox(nullptr, u"The attachment " + AnsiToWide(path) + u" could not be read.", u"Mail",
                   MB_OK | MB_ICONERROR);
      }
      return error;
    }
    composer.attachments.push_back(m.lpFiles[i].lpszPathName);
    mail.attachments.push_back(std::move(a));
  }
  if (DesktopComposerAvailable()) return OpenComposer(composer) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
  return WriteToOutbox(BuildMimeMessage(mail)).empty() ? MAPI_E_FAILURE : SUCCESS_SUCCESS;
}

}  // namespace

}  // namespace host::mapi

extern "C" __attribute__((visibility("default"))) ULONG MAPISendMail(LHANDLE, std::uintptr_t,
                                                                     MapiMessage* message,
                                                                     FLAGS flags, ULONG) {
  if (!message) return MAPI_E_INVALID_MESSAGE;
  try {
    return host::mapi::Send(*message, flags);
  } catch (const std::bad_alloc&) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  } catch (...) {
    return MAPI_E_FAILURE;
  }
}
