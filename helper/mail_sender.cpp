// Simple MAPI loaded at the first mail, and the one message the system sends.
#include "helper/mail_sender.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/browser.h"
#include "platform/mapi.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

// Whether the system offers Simple MAPI: the messaging subsystem's registry
// value on later systems, the old profile's entry on 3.51 and before.
bool SimpleMapiOffered() {
  OSVERSIONINFO version;
  if (!GetVersionEx(&version)) return false;
  const bool later =
      version.dwMajorVersion > 3 || (version.dwMajorVersion == 3 && version.dwMinorVersion > 51);
  if (!later) return GetProfileInt("Mail", "MAPI", 0) != 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", KEY_READ,
                   &key) != ERROR_SUCCESS)
    return false;
  std::string value;
  DWORD type = 0;
  const bool on = RegQueryValueEx(key, "MAPI", &type, &value) == ERROR_SUCCESS && type == REG_SZ &&
                  value.substr(0, value.find('\0')) == "1";
  RegCloseKey(key);
  return on;
}

struct MailLibrary {
  bool tried = false;
  HMODULE module = nullptr;
  LPMAPISENDMAIL sendMail = nullptr;
  ~MailLibrary() {
    if (module) FreeLibrary(module);
  }
};

// Freed with the module, as its static objects go.
struct Loaded {
  std::mutex mutex;
  std::unique_ptr<MailLibrary> library = std::make_unique<MailLibrary>();
} gLoaded;

LPMAPISENDMAIL SendMailEntry() {
  std::lock_guard lock(gLoaded.mutex);
  MailLibrary& l = *gLoaded.library;
  if (!l.tried) {
    l.tried = true;
    if (SimpleMapiOffered()) {
      l.module = LoadLibrary("MAPI32.DLL");
      if (l.module)
        l.sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(l.module, "MAPISendMail"));
    }
  }
  return l.sendMail;
}

// Without the library or its entry point the mail call answers 1 and does nothing.
ULONG SendMail(MapiMessage* message) {
  LPMAPISENDMAIL send = SendMailEntry();
  if (!send) return 1;
  return send(0, 0, message, MAPI_DIALOG, 0);
}

}  // namespace

void MailAttachment(const std::string& path) {
  // COM is initialised for the call, and let go of also when the call fails.
  struct ComForTheCall {
    ComForTheCall() { OleInitialize(nullptr); }
    ~ComForTheCall() { OleUninitialize(); }
  } com;
  std::vector<char> pathText(path.begin(), path.end());
  pathText.push_back('\0');
  std::string blanks = "     ";
  std::vector<char> subject(blanks.begin(), blanks.end()), text(blanks.begin(), blanks.end());
  subject.push_back('\0');
  text.push_back('\0');
  MapiFileDesc file;
  file.flFlags = MAPI_OLE_STATIC;
  file.nPosition = 0;
  file.lpszPathName = pathText.data();
  MapiMessage message;
  message.lpszSubject = subject.data();
  message.lpszNoteText = text.data();
  message.nFileCount = 1;
  message.lpFiles = &file;
  SendMail(&message);
}

namespace mail_sender::testing {

void ForgetMailLibrary() {
  std::lock_guard lock(gLoaded.mutex);
  gLoaded.library = std::make_unique<MailLibrary>();
}

}  // namespace mail_sender::testing
