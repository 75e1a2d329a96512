// Hands a file to the system's Simple MAPI as the attachment of a new message.
#pragma once

#include <string>

// Opens the mail client's compose window (MAPI_DIALOG) with the file attached
// and five blanks as subject and text. Without Simple MAPI nothing happens;
// the answer of the mail client is not examined.
void MailAttachment(const std::string& path);

// The library is loaded once a process; its handle stays until the module goes.
namespace mail_sender::testing {
// Lets go of the library so that the next mail loads it again.
void ForgetMailLibrary();
}  // namespace mail_sender::testing
