// Where a composed message goes: the desktop's mail composer, or the outbox.
#pragma once

#include <string>
#include <vector>

namespace host::mapi {

// What xdg-email is given: the fields and the attached files' paths.
struct ComposerRequest {
  std::string subject, body;
  std::vector<std::string> to, cc, bcc;
  std::vector<std::string> attachments;
};

// True when a desktop can show a composer: DISPLAY or WAYLAND_DISPLAY is set,
// xdg-email is on the PATH, and MARGINO_MAIL_OUTBOX does not ask for the outbox.
bool DesktopComposerAvailable();
// Starts xdg-email (no shell sees the arguments) and waits for it; false when
// it could not be started or failed.
bool OpenComposer(const ComposerRequest& request);

// The outbox folder of the host's prefix.
std::string OutboxDir();
// Writes the message as the outbox's next "message-N.eml" (whole or not at
// all); the path written, or "" on failure.
std::string WriteToOutbox(const std::string& message);

}  // namespace host::mapi
