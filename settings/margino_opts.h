// The settings module: every setting lives in one registry key of the current
// user; each call opens the key, reads or writes one value and closes it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

// The marker's class identifier; the settings key hangs below it.
inline constexpr CLSID CLSID_Marker = MakeGuid("{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}");

// The settings key below HKEY_CURRENT_USER (no leading backslash).
std::string SettingsKeyPath();

// Name of the window message that tells running browsers to re-read the settings.
inline constexpr const char* kSettingsChangedMessageName = "Marginos Configuration Updated";

inline constexpr std::int32_t kLanguageEnglish = 20000;
inline constexpr std::int32_t kLanguageGerman = 30000;

// The look of a text marker ("TeMa", "altTeMa"). Colours are "#RRGGBB" or "#" for none.
struct MarkerStyle {
  std::string text;
  std::string bg;
  std::string effect;
  std::string dist;
  std::string pos;
  bool bold = false;
  bool italics = false;
  friend bool operator==(const MarkerStyle&, const MarkerStyle&) = default;
};

// The look of notes ("Annote").
struct NoteStyle {
  std::string line;
  std::string note;
  std::string ltype;
  std::string lwidth;
  std::int32_t fSize = 10;
  std::string fName;
  bool fBold = false;
  bool fItalic = true;
  friend bool operator==(const NoteStyle&, const NoteStyle&) = default;
};

// Reads never fail: a missing value or any registry problem reads as "".
std::string ReadConfigValue(const std::string& name);
// Raises RegistryError when the registry refuses the write.
void WriteConfigValue(const std::string& name, const std::string& value);

std::string GetUserIdentity(std::int32_t languageBase);
void SetUserIdentity(const std::string& name);

// The annotation folder; "" when there is none. Leaves it as the current directory.
std::string GetMemoryPath();
void SetMemoryPath(const std::string& folder);
void WriteReadme(const std::string& folder);

std::string GetOnlineHelpAddress();
std::string GetInstallDir();
std::string GetSetupPath();

std::int32_t GetButtonPosition(int index);
void SetButtonPosition(int index, std::int32_t position);

std::int32_t GetLanguageBase();
void SetLanguageBase(std::int32_t base);

MarkerStyle ReadMarkerStyle(const std::string& styleName);
void WriteMarkerStyle(const std::string& styleName, const MarkerStyle& style);
NoteStyle ReadNoteStyle(const std::string& styleName);
void WriteNoteStyle(const std::string& styleName, const NoteStyle& style);

std::string GetHelpFile();
void SetHelpFile(const std::string& path);

void ResetAllSettings();
