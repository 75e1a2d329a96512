// A session's folders, fixed locale and time zone, and the names the transcript shows for them.
#include "host/browser/session_setup.h"

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <utility>

#include "host/browser/fetch.h"
#include "host/browser/transcript.h"
#include "host/registry/prefix.h"
#include "host/win/clock.h"
#include "host/win/locale.h"

namespace fs = std::filesystem;

namespace host::browser {
namespace {

// Annotation files are named after page addresses with "/" as "_" and ":" dropped.
std::string Flatten(const std::string& folder) {
  std::string flat;
  for (char ch : "file://" + folder)
    if (ch != ':') flat.push_back(ch == '/' || ch == '\\' ? '_' : ch);
  return flat;
}

}  // namespace

SessionSetup::SessionSetup(const std::string& scriptFile, const std::string& prefix)
    : askedPrefix_(prefix),
      dir_(fs::absolute(fs::path(scriptFile)).parent_path().lexically_normal().string()) {}

SessionSetup::~SessionSetup() { Release(); }

bool SessionSetup::Prepare() {
  fresh_ = askedPrefix_.empty();
  if (fresh_) {
    char tmpl[] = "/tmp/marginobrowser-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    prefix_ = tmpl;
  } else {
    prefix_ = fs::absolute(askedPrefix_).lexically_normal().string();
    registry::MakeDirs(prefix_);
  }
  released_ = false;
  docs_ = prefix_ + "/Documents";
  registry::MakeDirs(docs_);
  host::registry::UsePrefix(prefix_);
  host::registry::SetDocumentsFolder(docs_);
  if (fresh_) {
    // A session's transcript is the same on every machine: English locale
    // values and universal time, whatever the user's own are.
    host::win::WriteLocaleValues(host::win::LocaleValues{});
    setenv("TZ", "UTC", 1);
    tzset();
  }
  NameFolders();
  // A mailed message goes to the prefix's outbox, where the script can read it.
  setenv("MARGINO_MAIL_OUTBOX", "1", 1);
  win::UseVirtualClock(win::WallTime(std::chrono::seconds(1767348000)));  // 2026-01-02 10:00 UTC
  return true;
}

void SessionSetup::NameFolders() {
  TranscriptName(docs_, "$DOCS");
  TranscriptName(prefix_, "$PREFIX");
  // "{session}" and "{prefix}" stand for those folders' addresses as annotation file names
  // spell them.
  flatSession_ = Flatten(dir_);
  flatPrefix_ = Flatten(prefix_);
  TranscriptName(flatSession_, "{session}");
  TranscriptName(flatPrefix_, "{prefix}");
  TranscriptName("file://" + dir_, "file://$SESSION");
  TranscriptName(dir_, "$SESSION");
  // The folders above the session's, for pages that sessions in a subfolder share.
  std::string up = dir_, ups;
  for (int level = 0; level < 2; ++level) {
    up = fs::path(up).parent_path().string();
    ups += "/..";
    if (up.size() <= 1) break;
    TranscriptName("file://" + up, "file://$SESSION" + ups);
    TranscriptName(up, "$SESSION" + ups);
    TranscriptName(Flatten(up), "{session" + ups + "}");
  }
}

void SessionSetup::Release() {
  if (std::exchange(released_, true)) return;
  ClearTranscriptNames();
  if (fresh_) {
    std::error_code ec;
    fs::remove_all(prefix_, ec);
  }
}

std::string SessionSetup::Expand(const std::string& s) const {
  std::string r = s;
  for (auto [name, value] : {std::pair<std::string, std::string>{"$DOCS", docs_},
                             {"$PREFIX", prefix_},
                             {"$SESSION", dir_},
                             {"{session}", flatSession_},
                             {"{prefix}", flatPrefix_}})
    for (std::size_t at = r.find(name); at != std::string::npos;
         at = r.find(name, at + value.size()))
      r.replace(at, name.size(), value);
  return r;
}

std::string SessionSetup::InSession(const std::string& p) const {
  const std::string e = Expand(p);
  return fs::path(e).is_absolute() ? e : (fs::path(dir_) / e).lexically_normal().string();
}

std::string SessionSetup::Address(const std::string& a) const {
  std::string e = Expand(a);
  if (e.find("://") != std::string::npos || e.rfind("about:", 0) == 0 || e.rfind("file:", 0) == 0)
    return e;
  if (!e.empty() && e[0] == '/') return NormalizeAddress(e);
  return NormalizeAddress((fs::path(dir_) / e).lexically_normal().string());
}

}  // namespace host::browser
