// Session commands that check what a page's body or a file holds, or that a file is gone.
#include <filesystem>

#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/session_commands.h"

namespace fs = std::filesystem;

namespace host::browser {
namespace {

// `html` or `text` "TEXT" [in URL] from argument k: present, or with negate absent.
void CheckPage(ScriptedSession& s, const Arguments& a, std::size_t k, bool negate) {
  const std::string& kind = a[k];
  if (kind != "html" && kind != "text") throw ScriptError("expect html or text");
  WebBrowser* b = s.Target(a, k + 2);
  if (!b->document()) throw Failure("no document");
  std::u16string hay =
      kind == "html" ? b->document()->page().BodyHtml() : b->document()->page().BodyText();
  bool has = hay.find(Utf16(a[k + 1])) != std::u16string::npos;
  if (has == negate)
    throw Failure(std::string(negate ? "unexpected " : "missing ") + kind + " \"" + a[k + 1] +
                  "\"");
}

}  // namespace

void ExpectInPageCommand(ScriptedSession& s, const Arguments& a) { CheckPage(s, a, 1, false); }

void ExpectNoCommand(ScriptedSession& s, const Arguments& a) {
  // `expect no` with less than a kind and a text is no expectation at all.
  if (a.size() <= 3) throw ScriptError("unknown expectation no");
  if (a[2] == "file") {
    std::string path = s.setup().Expand(a[3]);
    if (fs::exists(path)) throw Failure("file " + path + " exists");
    return;
  }
  CheckPage(s, a, 2, true);
}

void ExpectFileCommand(ScriptedSession& s, const Arguments& a) {
  bool ok = false;
  std::string path = s.setup().Expand(a[2]);
  std::string content = ReadFile(path, &ok);
  if (!ok) throw Failure("file " + path + " is missing");
  if (content.find(a[3]) == std::string::npos)
    throw Failure("file " + path + " lacks \"" + a[3] + "\"");
}

}  // namespace host::browser
