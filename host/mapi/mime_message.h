// The message a mail client is handed: built and read with GMime.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace host::mapi {

struct Attachment {
  std::string fileName;  // UTF-8, as the recipient sees it
  std::string contentType = "text/html";
  std::string bytes;
};

struct Recipient {
  std::string kind;  // "To", "Cc" or "Bcc"
  std::string name, address;
};

struct MailMessage {
  std::string from;  // an address, or a name and an address as a header writes it
  std::vector<Recipient> recipients;
  std::string subject, body;  // UTF-8
  std::chrono::system_clock::time_point date;
  std::vector<Attachment> attachments;
};

// The message in RFC 5322 form with MIME parts: text first, then each
// attachment base64-encoded with its file name (RFC 2231 where it needs it).
std::string BuildMimeMessage(const MailMessage& message);

// Reads such a message back; false when it does not parse as one.
bool ParseMimeMessage(const std::string& text, MailMessage* message);

}  // namespace host::mapi
