// Modules and their string tables, the user, the current directory and files.
#include "platform/system.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "host/win/utf8.h"

namespace {

// Registered strings, keyed first by module handle and then by string id.
struct StringTables {
  std::mutex mutex;
  std::map<HINSTANCE, std::map<UINT, std::string>> byModule;  // UTF-8 texts
};

StringTables& Tables() {
  static StringTables* tables = new StringTables;  // outlives static destructors of modules
  return *tables;
}

}  // namespace

// Maps any address inside a loaded image to that image's base, which is the module handle the
// other functions here take; a null or unmapped address gives null.
HINSTANCE GetModuleHandleFromAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

// A null module means the running program, read from /proc/self/exe; readlink writes no
// terminator, so the returned length bounds the string, and a failure gives an empty string.
std::string GetModuleFileName(HINSTANCE module) {
  if (!module) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  Dl_info info{};
  if (dladdr(module, &info) == 0 || !info.dli_fname) return {};
  std::string name = info.dli_fname;
  // The program itself reports the name it was started under; make it absolute.
  if (!name.empty() && name[0] != '/') {
    char buf[PATH_MAX];
    if (realpath(name.c_str(), buf)) name = buf;
  }
  return name;
}

// Entries merge into what the module already has; an id repeated, in this table or from an earlier
// call, keeps the last text.
void RegisterStringTable(HINSTANCE module, const StringResource* table, std::size_t count) {
  auto& t = Tables();
  std::lock_guard lock(t.mutex);
  auto& entries = t.byModule[module];
  for (std::size_t i = 0; i < count; ++i) entries[table[i].id] = table[i].text;
}

void UnregisterStringTable(HINSTANCE module) {
  auto& t = Tables();
  std::lock_guard lock(t.mutex);
  t.byModule.erase(module);
}

// text is cleared first so every failure leaves it empty; the UTF-8 text is converted to ANSI
// before the cut, so maxChars counts bytes of the converted text.
bool LoadString(HINSTANCE module, UINT id, std::string* text, std::size_t maxChars) {
  auto& t = Tables();
  std::lock_guard lock(t.mutex);
  text->clear();
  auto m = t.byModule.find(module);
  if (m == t.byModule.end()) return false;
  auto e = m->second.find(id);
  if (e == m->second.end()) return false;
  *text = host::win::Utf8ToAnsi(e->second);
  if (text->size() > maxChars) text->resize(maxChars);
  return true;
}

std::string GetUserName() {
  // The account database comes first; USER is read only when the user id has no entry or no name.
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}

std::string GetCurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles, PATH_MAX then
  // twice that and so on, until it fits; any other error gives an empty string.
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool SetCurrentDirectory(std::string_view path) {
  if (path.empty()) return false;
  return chdir(std::string(path).c_str()) == 0;
}

// Only regular files count: a directory or device at the path gives false, as a missing path does;
// stat follows symbolic links.
bool FileExists(std::string_view path) {
  struct stat st {};
  return !path.empty() && stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st {};
  return !path.empty() && stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only the last component is made, with the mode narrowed by the process umask; a missing parent
// or an existing path fails.
bool CreateDirectory(std::string_view path) {
  return !path.empty() && mkdir(std::string(path).c_str(), 0777) == 0;
}

// A delimiter is added only when folder is non-empty and doesn't already end in one, so an empty
// folder gives name alone and a trailing delimiter is not doubled.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string r(folder);
  if (!r.empty() && r.back() != kPathDelimiter) r.push_back(kPathDelimiter);
  r.append(name);
  return r;
}
