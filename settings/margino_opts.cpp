// The settings module: one open-access-close of the settings key per call.
#include "settings/margino_opts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/interface_text.h"
#include "settings/message_boxes.h"

namespace {

// The per-user key whose "Personal" value GetMemoryPath reads as the documents folder.
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Where Online Help goes when "onlinehelp" is not set.
constexpr const char* kHomePage = "https://marginos.example/help/";
// The installation folder holds the plug-in library.
constexpr const char* kInstallMarker = "MarginoBar.so";

// Holds an open key and closes it on every path out.
class OpenKey {
 public:
  OpenKey() = default;
  // key_ starts out null, so a key that no open call ever stored is not closed.
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Hands the handle's address to the platform's open calls, which store the opened key there.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A decimal 32-bit integer, optionally signed, nothing else around it.
bool ParseInt32(const std::string& s, std::int32_t* out) {
  if (s.empty()) return false;
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The running magnitude is capped at 2147483648, the size of the most negative int32. This
    // also keeps long digit strings from overflowing the 64-bit accumulator. For example,
    // "-2147483648" passes here and below, while "2147483648" passes here but fails below.
    if (v > 2147483648LL) return false;
  }
  if (s[0] == '-') v = -v;
  // Once the sign is applied, only values in the int32 range remain, so "+2147483648" ends here as
  // false.
  if (v > 2147483647LL || v < -2147483648LL) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// An empty value counts as a missing one, so a setting stored as "" reads back as its default.
std::string OrDefault(const std::string& value, const char* fallback) {
  return value.empty() ? fallback : value;
}

// What this process keeps of settings the registry would not take, so that
// a full registry disk neither goes unnoticed nor asks the same thing again.
struct UnsavedSettings {
  std::mutex mutex;
  std::set<std::string> reported;
  std::string userName;
};

UnsavedSettings& Unsaved() {
  static UnsavedSettings* unsaved = new UnsavedSettings;  // lives until exit
  return *unsaved;
}

// Shows the registry's reason once per value name for the process.
void ReportUnsavedSetting(const std::string& name, const RegistryError& error) {
  {
    std::lock_guard lock(Unsaved().mutex);
    // insert fails for a name already in the set, so the box appears only for the first failure of
    // each name. The box is shown after the lock is released, so the mutex is not held while the
    // box waits for the user.
    if (!Unsaved().reported.insert(name).second) return;
  }
  ShowErrorBox(AnsiToWide("The setting \"" + name + "\" could not be saved: " + error.what()));
}

}  // namespace

// The key path is built fresh for each call, under the current user, from the marker's class id.
std::string SettingsKeyPath() {
  return "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\" + GuidToString(CLSID_Marker) +
         "\\ConfigData";
}

std::string ReadConfigValue(const std::string& name) {
  // The key is opened with create, so reading a setting also creates the settings key if it is
  // absent. Any failure to open or query, and any value that is not a string, gives "", which
  // callers treat like a missing value.
  OpenKey key;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath(), KEY_ALL_ACCESS, key.out()) !=
      ERROR_SUCCESS)
    return {};
  std::string value;
  DWORD type = 0;
  if (RegQueryValueEx(key.get(), name, &type, &value) != ERROR_SUCCESS || type != REG_SZ) return {};
  return value;
}

void WriteConfigValue(const std::string& name, const std::string& value) {
  OpenKey key;
  LSTATUS s = RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath(), KEY_ALL_ACCESS, key.out());
  if (s == ERROR_SUCCESS) s = RegSetValueEx(key.get(), name, REG_SZ, value);
  // A failure to open or to set throws RegistryError, which carries the registry's status and its
  // text.
  if (s != ERROR_SUCCESS) throw RegistryError(s, RegErrorText(s));
}

// The name comes from the first source that has one: the stored "username", then an answer this
// process kept after a failed save, then a question box prefilled with the logon name.
// languageBase picks the box's title and prompt, base + 114 and base + 115, which is 20114 and
// 20115 in English. An empty answer is returned and stored as it is, so the question comes back on
// the next call.
std::string GetUserIdentity(std::int32_t languageBase) {
  std::string name = ReadConfigValue("username");
  if (!name.empty()) return name;
  {
    std::lock_guard lock(Unsaved().mutex);
    if (!Unsaved().userName.empty()) return Unsaved().userName;
  }
  std::string logon = GetUserName();
  std::u16string answer =
      InputBox(LoadInterfaceText(static_cast<UINT>(languageBase + 114)),
               LoadInterfaceText(static_cast<UINT>(languageBase + 115)), AnsiToWide(logon));
  name = WideToAnsi(answer);
  try {
    SetUserIdentity(name);
  } catch (const RegistryError& error) {
    // The annotation is still made, signed with the answer, which this
    // process keeps instead of asking again.
    {
      std::lock_guard lock(Unsaved().mutex);
      Unsaved().userName = name;
    }
    ReportUnsavedSetting("username", error);
  }
  return name;
}

void SetUserIdentity(const std::string& name) { WriteConfigValue("username", name); }

std::string GetMemoryPath() {
  std::string path = ReadConfigValue("MemoryPath");
  // A stored folder that can no longer be entered is dropped and the default is rebuilt. Entering
  // the folder also changes the process's current directory.
  if (!path.empty() && !SetCurrentDirectory(path)) path.clear();
  if (path.empty()) {
    std::string personal;
    {
      OpenKey key;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, kShellFolders, KEY_READ, key.out()) == ERROR_SUCCESS) {
        DWORD type = 0;
        if (RegQueryValueEx(key.get(), "Personal", &type, &personal) != ERROR_SUCCESS ||
            type != REG_SZ)
          personal.clear();
      }
    }
    // Without a documents folder there is no default: the folder would land
    // at the root of the file system.
    if (!personal.empty()) {
      path = JoinPath(personal, "Marginos");
      bool entered = SetCurrentDirectory(path);
      // Creation is tried only when entering the folder fails, and entered becomes true only if
      // the new folder can then be entered.
      if (!entered && CreateDirectory(path)) entered = SetCurrentDirectory(path);
      if (!entered) {
        path.clear();
      } else {
        // The folder serves whether or not the registry keeps its name.
        try {
          SetMemoryPath(path);
        } catch (const RegistryError& error) {
          ReportUnsavedSetting("MemoryPath", error);
        }
      }
    }
  }
  // Any folder returned, stored or default, gets a readme if it lacks one. A failure to write it
  // escapes GetMemoryPath as std::system_error.
  if (!path.empty() && !FileExists(JoinPath(path, "readme.txt"))) WriteReadme(path);
  return path;
}

void SetMemoryPath(const std::string& folder) { WriteConfigValue("MemoryPath", folder); }

// Any existing readme is truncated. The stream state is tested after close, so a failed open,
// write or flush all end in the throw.
void WriteReadme(const std::string& folder) {
  const std::string file = JoinPath(folder, "readme.txt");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "This folder contains the memory of your marginos plugin.\r\n"
         "Those html files can be opened in every Browser.\r\n"
         "If you delete part of the files or the whole folder the annotations on the "
         "corresponding web pages are lost\r\n";
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "cannot write " + file);
}

std::string GetOnlineHelpAddress() { return OrDefault(ReadConfigValue("onlinehelp"), kHomePage); }

// The stored folder counts only if the plug-in library is found in it. Otherwise the answer is the
// current directory, which GetMemoryPath may have changed.
std::string GetInstallDir() {
  std::string dir = ReadConfigValue("instDir");
  if (!dir.empty() && FileExists(JoinPath(dir, kInstallMarker))) return dir;
  return GetCurrentDirectory();
}

std::string GetSetupPath() { return JoinPath(GetInstallDir(), "setup"); }

// -2 stands for "no stored position": a missing value, or one that is not a 32-bit decimal. Value
// names are "Btn" plus the index, such as "Btn0".
std::int32_t GetButtonPosition(int index) {
  std::int32_t v = 0;
  return ParseInt32(ReadConfigValue("Btn" + std::to_string(index)), &v) ? v : -2;
}

void SetButtonPosition(int index, std::int32_t position) {
  WriteConfigValue("Btn" + std::to_string(index), std::to_string(position));
}

std::int32_t GetLanguageBase() {
  // Only the exact text "30000" selects German; anything else, including a missing value, gives
  // English.
  return ReadConfigValue("Lang") == "30000" ? kLanguageGerman : kLanguageEnglish;
}

void SetLanguageBase(std::int32_t base) { WriteConfigValue("Lang", std::to_string(base)); }

// Value names are n followed by the field name, such as "TeMabg". Only n == "TeMa" gets the first
// background default; any other prefix gets the second. bold and italics are true for any
// non-empty value, which matches the "1" and "" that WriteMarkerStyle stores.
MarkerStyle ReadMarkerStyle(const std::string& n) {
  MarkerStyle s;
  s.text = OrDefault(ReadConfigValue(n + "text"), "#");
  s.bg = OrDefault(ReadConfigValue(n + "bg"), n == "TeMa" ? "#FFFF66" : "#66FFFF");
  s.effect = OrDefault(ReadConfigValue(n + "effect"), "none");
  s.dist = OrDefault(ReadConfigValue(n + "dist"), "0");
  s.pos = OrDefault(ReadConfigValue(n + "pos"), "0");
  s.bold = !ReadConfigValue(n + "bold").empty();
  s.italics = !ReadConfigValue(n + "italics").empty();
  return s;
}

void WriteMarkerStyle(const std::string& n, const MarkerStyle& s) {
  WriteConfigValue(n + "text", s.text);
  WriteConfigValue(n + "bg", s.bg);
  WriteConfigValue(n + "effect", s.effect);
  WriteConfigValue(n + "dist", s.dist);
  WriteConfigValue(n + "pos", s.pos);
  WriteConfigValue(n + "bold", s.bold ? "1" : "");
  WriteConfigValue(n + "italics", s.italics ? "1" : "");
}

NoteStyle ReadNoteStyle(const std::string& n) {
  NoteStyle s;
  s.line = OrDefault(ReadConfigValue(n + "line"), "#33CC33");
  s.note = OrDefault(ReadConfigValue(n + "note"), "#FFFF99");
  s.ltype = OrDefault(ReadConfigValue(n + "ltype"), "dashed");
  s.lwidth = OrDefault(ReadConfigValue(n + "lwidth"), "1");
  std::int32_t size = 0;
  // The font size falls back to 10 when it is missing, not a number, or outside 6 to 14. fBold is
  // true only for "true", but fItalic is true unless the value is exactly "false", so a missing
  // fItalic reads as italic.
  s.fSize = ParseInt32(ReadConfigValue(n + "fSize"), &size) && size >= 6 && size <= 14 ? size : 10;
  s.fName = OrDefault(ReadConfigValue(n + "fName"), "Arial");
  s.fBold = ReadConfigValue(n + "fBold") == "true";
  s.fItalic = ReadConfigValue(n + "fItalic") != "false";
  return s;
}

void WriteNoteStyle(const std::string& n, const NoteStyle& s) {
  WriteConfigValue(n + "line", s.line);
  WriteConfigValue(n + "note", s.note);
  WriteConfigValue(n + "ltype", s.ltype);
  WriteConfigValue(n + "lwidth", s.lwidth);
  WriteConfigValue(n + "fSize", std::to_string(s.fSize));
  WriteConfigValue(n + "fName", s.fName);
  WriteConfigValue(n + "fBold", s.fBold ? "true" : "false");
  WriteConfigValue(n + "fItalic", s.fItalic ? "true" : "false");
}

// A stored file that still exists wins. Otherwise the per-language file in the install folder is
// used, such as "marginos20000.html" for English. Whichever file is found is written back, so a
// successful call also writes the registry and may throw. Finding neither gives "".
std::string GetHelpFile() {
  std::string file = ReadConfigValue("helpfile");
  if (!file.empty() && FileExists(file)) {
    SetHelpFile(file);
    return file;
  }
  file = JoinPath(GetInstallDir(), "marginos" + std::to_string(GetLanguageBase()) + ".html");
  if (FileExists(file)) {
    SetHelpFile(file);
    return file;
  }
  return {};
}

void SetHelpFile(const std::string& path) { WriteConfigValue("helpfile", path); }

// Button positions and the help file survive the reset: they are read before the key is deleted
// and written back afterwards. Positions are restored only when button 0 had one, and then all
// three are written, so a missing position 1 or 2 is stored as -2. A key that is already gone is
// not an error.
void ResetAllSettings() {
  const std::int32_t positions[3] = {GetButtonPosition(0), GetButtonPosition(1),
                                     GetButtonPosition(2)};
  const std::string help = GetHelpFile();
  LSTATUS s = RegDeleteTree(HKEY_CURRENT_USER, SettingsKeyPath());
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) throw RegistryError(s, RegErrorText(s));
  if (positions[0] != -2)
    for (int i = 0; i < 3; ++i) SetButtonPosition(i, positions[i]);
  // This runs even when help is "", which leaves an empty "helpfile" value in the recreated key.
  SetHelpFile(help);
}
