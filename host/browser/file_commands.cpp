// Session commands for the registry, files, libraries and messages from other processes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/com/activation.h"
#include "host/registry/hive.h"
#include "platform/registry.h"

extern char** environ;

namespace fs = std::filesystem;

namespace host::browser {
namespace {

// Registry key text: a root ("HKLM", "HKEY_LOCAL_MACHINE", ...) and the rest.
HKEY SplitKey(const std::string& key, std::string* rest) {
  auto slash = key.find('\\');
  std::string root = key.substr(0, slash);
  *rest = slash == std::string::npos ? std::string() : key.substr(slash + 1);
  for (auto& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (root == "HKCU" || root == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (root == "HKCR" || root == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  throw ScriptError("unknown registry root in " + key);
}

HKEY OpenKey(ScriptedSession& s, const std::string& key, bool create) {
  std::string rest;
  HKEY root = SplitKey(s.setup().Expand(key), &rest);
  HKEY h = nullptr;
  LSTATUS st = create ? RegCreateKeyEx(root, rest, KEY_ALL_ACCESS, &h)
                      : RegOpenKeyEx(root, rest, KEY_READ, &h);
  if (st != ERROR_SUCCESS) return nullptr;
  return h;
}

// `@` names a key's default value.
std::string ValueName(const std::string& written) { return written == "@" ? "" : written; }

// A value as the transcript shows it: text as is, numbers in decimal, bytes in hex.
std::string ValueText(DWORD type, const std::string& data) {
  if (type == REG_SZ) {
    std::string s = data;
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }
  if (type == REG_DWORD && data.size() == 4) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return std::to_string(v);
  }
  std::string r;
  char b[4];
  for (unsigned char c : data) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!r.empty()) r += ' ';
    r += b;
  }
  return r;
}

}  // namespace

void ExpectRegCommand(ScriptedSession& s, const Arguments& a) {
  HKEY k = OpenKey(s, a[2], false);
  if (!k) throw Failure("key " + a[2] + " is missing");
  std::string data;
  DWORD type = 0;
  LSTATUS st = RegQueryValueEx(k, ValueName(a[3]), &type, &data);
  RegCloseKey(k);
  if (st != ERROR_SUCCESS) throw Failure("value " + a[3] + " is missing");
  if (ValueText(type, data) != a[4])
    throw Failure("value " + a[3] + " is \"" + ValueText(type, data) + "\"");
}

// `expect hive sound`: the hive passes its integrity check, and no writer holds its turn
// while the session waits (a program idle or ended has let it go).
void ExpectHiveCommand(ScriptedSession&, const Arguments& a) {
  if (a[2] != "sound") throw ScriptError("expect hive takes sound");
  auto& hive = registry::Hive::Instance();
  std::string verdict = hive.IntegrityCheck();
  if (verdict != "ok") throw Failure("the hive is not sound: " + verdict);
  int fd = open((hive.Path() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;  // nobody has written yet
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (free) flock(fd, LOCK_UN);
  close(fd);
  if (!free) throw Failure("a writer still holds the hive's lock");
}

void RegSetCommand(ScriptedSession& s, const Arguments& a) {
  HKEY k = OpenKey(s, a[2], true);
  if (!k) throw Failure("cannot create key " + a[2]);
  LSTATUS st = RegSetValueEx(k, ValueName(a[3]), REG_SZ, s.setup().Expand(a[4]));
  RegCloseKey(k);
  if (st != ERROR_SUCCESS) throw Failure("cannot write " + a[3]);
}

// A value when one is named, else the key with everything below it.
void RegDeleteCommand(ScriptedSession& s, const Arguments& a) {
  std::string rest;
  HKEY root = SplitKey(s.setup().Expand(a[2]), &rest);
  if (a.size() <= 3) {
    RegDeleteTree(root, rest);
    return;
  }
  if (HKEY k = OpenKey(s, a[2], false)) {
    RegDeleteValue(k, ValueName(a[3]));
    RegCloseKey(k);
  }
}

// A library by name is looked for beside the program first, then in the session's folder.
void RegisterCommand(ScriptedSession& s, const Arguments& a) {
  const std::string& programDir = s.options().programDir;
  std::string lib = s.setup().Expand(a[1]);
  if (lib.find('/') == std::string::npos && !programDir.empty() &&
      fs::exists(fs::path(programDir) / lib))
    lib = (fs::path(programDir) / lib).string();
  else if (!lib.empty() && lib[0] != '/')
    lib = (fs::path(s.setup().dir()) / lib).string();
  std::string error;
  HRESULT hr = host::com::RegisterServer(lib, a.name() == "unregister", &error);
  Transcript(a.name() + " " + a[1] + ": " + HexCode(hr) +
             (error.empty() ? "" : " (" + error + ")"));
}

// A file the session makes or changes: an edited page, a received annotation file.
void WriteCommand(ScriptedSession& s, const Arguments& a) {
  const std::string path = s.setup().InSession(a[1]);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << s.setup().Expand(a[2]);
  out.close();
  if (!out) throw Failure("cannot write " + path);
  Transcript("wrote " + path);
}

// As another program of the desktop announces a change: from a second process.
void BroadcastCommand(ScriptedSession& s, const Arguments& a) {
  const std::string program = s.options().programDir + "/marginobrowser";
  std::vector<std::string> args = {program, "--prefix", s.setup().prefix(), "broadcast", a[1]};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw Failure("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure("the broadcast failed");
  s.Pump();
  Transcript("broadcast \"" + a[1] + "\" from another process");
}

}  // namespace host::browser
