// The host's prefix folder and what a new hive starts with.
#include "host/registry/prefix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "host/registry/hive.h"
#include "host/win/locale.h"
#include "platform/registry.h"

namespace host::registry {

namespace {

// Guards only gPrefix. UsePrefix calls MakeDirs and reopens the hive after releasing it.
std::mutex gMutex;
std::string gPrefix;  // set by UsePrefix or on first use

// HOME, or /tmp when HOME is unset or empty.
std::string Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : "/tmp";
}

// MARGINO_PREFIX first, then XDG_DATA_HOME/margino, then HOME/.local/share/margino; an empty
// variable counts as unset.
std::string DefaultPrefix() {
  if (const char* p = std::getenv("MARGINO_PREFIX"); p && *p) return p;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/margino";
  return Home() + "/.local/share/margino";
}

}  // namespace

// Creates every prefix of the path that ends at a '/'. For "/a/b" it tries "/a" and then "/a/b".
// The search starts at pos + 1, so a leading slash is never taken for an empty component. EEXIST
// is accepted, and the final stat makes sure the whole path is a directory, so a plain file with
// that name gives false.
bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A failure of MakeDirs is ignored; the path is returned either way.
std::string PrefixDir() {
  std::lock_guard lock(gMutex);
  if (gPrefix.empty()) gPrefix = DefaultPrefix();
  MakeDirs(gPrefix);
  return gPrefix;
}

std::string HivePath() { return PrefixDir() + "/registry.db"; }

// Reopens the hive at dir/registry.db, the same file name that HivePath builds.
void UsePrefix(const std::string& dir) {
  {
    std::lock_guard lock(gMutex);
    gPrefix = dir;
  }
  MakeDirs(dir);
  Hive::Instance().Open(dir + "/registry.db");
}

// Takes the first XDG_DOCUMENTS_DIR line of user-dirs.dirs, strips its quotes and expands a
// leading $HOME. A value that is empty or equal to home is passed over, and without an accepted
// line the result is home/Documents.
std::string UserDocumentsDir() {
  std::string home = Home();
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string dirsFile = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirsFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // rfind(key, 0) == 0 is a prefix test: it matches only at position 0.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (!v.empty() && v != home) return v;
  }
  return home + "/Documents";
}

bool SetDocumentsFolder(const std::string& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kShellFoldersKey, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueEx(key, "Personal", REG_SZ, folder) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The result of each step is ignored, so a step that fails just leaves its part of the hive
// unseeded.
void SeedNewHive() {
  SetDocumentsFolder(UserDocumentsDir());
  win::WriteLocaleValues(win::LocaleValuesFor(win::UserLinuxLocale()));
  // The host's mail library stands in for Simple MAPI, and says so where programs look.
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kMessagingSubsystemKey, KEY_WRITE, &key) ==
      ERROR_SUCCESS) {
    RegSetValueEx(key, "MAPI", REG_SZ, "1");
    RegCloseKey(key);
  }
}

}  // namespace host::registry
