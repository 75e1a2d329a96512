/*
 * Tests the settings module through its public calls and, where the stored form matters, through
 * raw registry calls on the settings key. Each test gets a fresh ScopedPrefix, whose folders stand
 * for the user's paths. The fixture saves the current directory in SetUp and restores it in
 * TearDown, because GetMemoryPath leaves the annotation folder current. The name-question tests
 * script the answers to modal boxes with ScopedModalScript and then check what ModalLog recorded.
 */
#include "settings/margino_opts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/win/modal_service.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;

// Reads in binary mode so that "\r\n" is compared byte for byte; a file that cannot be opened
// gives empty text.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells a value stored as empty text apart from a missing one, which ReadConfigValue cannot do
// because it reads both as "". A missing key counts as a missing value.
bool ValueExists(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  std::string data;
  bool exists = RegQueryValueEx(key, name, nullptr, &data) == ERROR_SUCCESS;
  RegCloseKey(key);
  return exists;
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = GetCurrentDirectory(); }
  void TearDown() override { SetCurrentDirectory(cwd_); }
  ScopedPrefix prefix_;
  std::string cwd_;
};

// Beyond the path, this checks that a write stores the text unchanged as a REG_SZ value.
TEST_F(Settings, KeyLivesBelowTheMarkersClassIdentifier) {
  EXPECT_EQ(SettingsKeyPath(),
            "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\"
            "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}\\ConfigData");
  WriteConfigValue("username", "Ann");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath(), KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  std::string data;
  ASSERT_EQ(RegQueryValueEx(key, "username", &type, &data), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(data, "Ann");
}

// The alternative marker style differs from "TeMa" only in its background colour.
TEST_F(Settings, EmptyKeyGivesTheDefaultStyles) {
  MarkerStyle tema{"#", "#FFFF66", "none", "0", "0", false, false};
  EXPECT_EQ(ReadMarkerStyle("TeMa"), tema);
  MarkerStyle alt = tema;
  alt.bg = "#66FFFF";
  EXPECT_EQ(ReadMarkerStyle("altTeMa"), alt);
  NoteStyle annote{"#33CC33", "#FFFF99", "dashed", "1", 10, "Arial", false, true};
  EXPECT_EQ(ReadNoteStyle("Annote"), annote);
  // Empty stored texts read as the defaults too.
  WriteConfigValue("TeMabg", "");
  WriteConfigValue("AnnotefName", "");
  EXPECT_EQ(ReadMarkerStyle("TeMa").bg, "#FFFF66");
  EXPECT_EQ(ReadNoteStyle("Annote").fName, "Arial");
}

// The cases run in order against the same key, so each write replaces the previous value of that
// name. The checks after the loop rely on what the cases left behind.
TEST_F(Settings, StoredFormsAreDecodedExactly) {
  struct Case {
    const char* value;
    const char* stored;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"AnnotefSize", "5", [] { return ReadNoteStyle("Annote").fSize == 10; }},
      {"AnnotefSize", "6", [] { return ReadNoteStyle("Annote").fSize == 6; }},
      {"AnnotefSize", "14", [] { return ReadNoteStyle("Annote").fSize == 14; }},
      {"AnnotefSize", "15", [] { return ReadNoteStyle("Annote").fSize == 10; }},
      {"AnnotefSize", "x", [] { return ReadNoteStyle("Annote").fSize == 10; }},
      {"AnnotefSize", " 12", [] { return ReadNoteStyle("Annote").fSize == 10; }},
      {"AnnotefSize", "99999999999", [] { return ReadNoteStyle("Annote").fSize == 10; }},
      {"AnnotefItalic", "False", [] { return ReadNoteStyle("Annote").fItalic; }},
      {"AnnotefItalic", "false", [] { return !ReadNoteStyle("Annote").fItalic; }},
      {"AnnotefBold", "TRUE", [] { return !ReadNoteStyle("Annote").fBold; }},
      {"AnnotefBold", "true", [] { return ReadNoteStyle("Annote").fBold; }},
      {"TeMabold", "0", [] { return ReadMarkerStyle("TeMa").bold; }},
      {"TeMaitalics", "False", [] { return ReadMarkerStyle("TeMa").italics; }},
      {"TeMaitalics", "", [] { return !ReadMarkerStyle("TeMa").italics; }},
      {"Lang", "30000", [] { return GetLanguageBase() == 30000; }},
      {"Lang", "30000 ", [] { return GetLanguageBase() == 20000; }},
      {"Lang", "20000", [] { return GetLanguageBase() == 20000; }},
      {"Lang", "German", [] { return GetLanguageBase() == 20000; }},
      {"Btn1", "3", [] { return GetButtonPosition(1) == 3; }},
      {"Btn1", "-1", [] { return GetButtonPosition(1) == -1; }},
      {"Btn1", "3x", [] { return GetButtonPosition(1) == -2; }},
      {"Btn1", "", [] { return GetButtonPosition(1) == -2; }},
  };
  // Each case writes its stored text and then reads it back at once through the public getter.
  for (const auto& c : cases) {
    WriteConfigValue(c.value, c.stored);
    EXPECT_TRUE(c.holds()) << c.value << " = \"" << c.stored << "\"";
  }
  // "Btn0" is never written in this test, so -2 is what a missing button position reads as.
  EXPECT_EQ(GetButtonPosition(0), -2);
  EXPECT_EQ(GetLanguageBase(), 20000);  // "Lang" holds "German" from above
}

// The marker flags are stored as "1" and as an existing empty value, while the note flags are
// stored as "true" and "false". So an empty marker flag reads as false, not as the default.
TEST_F(Settings, StylesAreWrittenInTheirStoredForms) {
  MarkerStyle m{"#112233", "#", "underline", "+2", "-1", true, false};
  WriteMarkerStyle("altTeMa", m);
  EXPECT_EQ(ReadMarkerStyle("altTeMa"), m);
  EXPECT_EQ(ReadConfigValue("altTeMabold"), "1");
  EXPECT_TRUE(ValueExists("altTeMaitalics"));  // written as the empty text
  EXPECT_EQ(ReadConfigValue("altTeMaitalics"), "");

  NoteStyle n{"#010203", "#040506", "double", "4", 14, "Courier New", true, false};
  WriteNoteStyle("Annote", n);
  EXPECT_EQ(ReadNoteStyle("Annote"), n);
  EXPECT_EQ(ReadConfigValue("AnnotefBold"), "true");
  EXPECT_EQ(ReadConfigValue("AnnotefItalic"), "false");
  EXPECT_EQ(ReadConfigValue("AnnotefSize"), "14");
}

// The default folder is the documents folder plus "/Marginos". The current directory is compared
// in canonical form because that is how it is reported. The second GetMemoryPath call shows that
// an existing readme is not rewritten.
TEST_F(Settings, MemoryPathIsDerivedCreatedAndStored) {
  const std::string expected = prefix_.documents() + "/Marginos";
  EXPECT_EQ(GetMemoryPath(), expected);
  EXPECT_EQ(ReadConfigValue("MemoryPath"), expected);
  EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(expected).string());
  EXPECT_EQ(Slurp(expected + "/readme.txt"),
            "This folder contains the memory of your marginos plugin.\r\n"
            "Those html files can be opened in every Browser.\r\n"
            "If you delete part of the files or the whole folder the annotations on the "
            "corresponding web pages are lost\r\n");
  // An existing readme is left alone.
  std::ofstream(expected + "/readme.txt", std::ios::trunc) << "mine";
  EXPECT_EQ(GetMemoryPath(), expected);
  EXPECT_EQ(Slurp(expected + "/readme.txt"), "mine");
}

// A stored folder that no longer exists is replaced by the default folder, and that folder is
// stored and given a readme.
TEST_F(Settings, DeletedMemoryFolderIsReplacedByTheDefault) {
  const std::string gone = prefix_.path() + "/was-here";
  std::filesystem::create_directory(gone);
  SetMemoryPath(gone);
  std::filesystem::remove(gone);
  const std::string expected = prefix_.documents() + "/Marginos";
  EXPECT_EQ(GetMemoryPath(), expected);
  EXPECT_EQ(ReadConfigValue("MemoryPath"), expected);
  EXPECT_TRUE(FileExists(expected + "/readme.txt"));
}

// create_directory makes only one level, so each 40-character component is created as soon as it
// is appended. The loop stops once the path passes 300 characters.
TEST_F(Settings, LongMemoryPathIsKeptWhole) {
  std::string deep = prefix_.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    std::filesystem::create_directory(deep);
  }
  SetMemoryPath(deep);
  EXPECT_EQ(GetMemoryPath(), deep);
  EXPECT_GE(ReadConfigValue("MemoryPath").size(), 300u);
  EXPECT_TRUE(FileExists(deep + "/readme.txt"));
}

// Deleting this tree of the user's hive leaves nothing to derive a documents folder from. So no
// folder is returned, and nothing non-empty is stored.
TEST_F(Settings, NoDocumentsFolderMeansNoAnnotationFolder) {
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows"), ERROR_SUCCESS);
  EXPECT_EQ(GetMemoryPath(), "");
  EXPECT_EQ(ReadConfigValue("MemoryPath"), "");
}

// GetMemoryPath raises std::system_error when the readme cannot be written, instead of returning
// the folder.
TEST_F(Settings, UnwritableReadmeIsRaised) {
  const std::string folder = prefix_.path() + "/blocked";
  // A folder named like the readme cannot be written as a file, whoever runs the test.
  std::filesystem::create_directories(folder + "/readme.txt");
  SetMemoryPath(folder);
  EXPECT_THROW(GetMemoryPath(), std::system_error);
}

// Each case clears the stored name and scripts exactly one reply. Exactly one box must appear,
// with the logon name filled in. A cancelled box stores the logon name. A German answer is stored
// in the code page, so "ö" becomes the single byte 0xF6.
TEST_F(Settings, NameQuestionIsAskedOnceAndItsAnswerStored) {
  struct Case {
    const char* name;
    std::int32_t base;
    int button;
    std::u16string typed;
    std::string stored;
  };
  const std::string logon = GetUserName();
  const Case cases[] = {
      {"confirmed", 20000, IDOK, u"Ann", "Ann"},
      {"cancelled keeps the logon name", 20000, IDCANCEL, u"ignored", logon},
      {"german", 30000, IDOK, u"Jörg", "J\xF6rg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfigValue("username", "");
    host::win::ScopedModalScript script;
    script->Reply(c.button, c.typed);
    EXPECT_EQ(GetUserIdentity(c.base), c.stored);
    EXPECT_EQ(ReadConfigValue("username"), c.stored);
    auto log = host::win::ModalLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].box.preset, AnsiToWide(logon));
    if (c.base == 20000) {
      EXPECT_EQ(log[0].box.caption, u"Marginos onetime question");
      EXPECT_EQ(log[0].box.text, u"Please enter a name to identify your annotations:");
    } else {
      EXPECT_EQ(log[0].box.caption, u"Einmalige Marginos Frage");
      EXPECT_EQ(log[0].box.text, u"Bitte geben Sie einen Namen für Ihre Notizen ein:");
    }
    // Asked once: the stored name answers from now on.
    EXPECT_EQ(GetUserIdentity(c.base), c.stored);
    EXPECT_TRUE(script->Problems().empty());
  }
  // An empty answer is stored as empty, so the question comes again.
  WriteConfigValue("username", "");
  host::win::ScopedModalScript script;
  script->Reply(IDOK, u"");
  script->Reply(IDOK, u"Bea");
  EXPECT_EQ(GetUserIdentity(20000), "");
  EXPECT_EQ(GetUserIdentity(20000), "Bea");
  EXPECT_TRUE(script->Problems().empty());
}

// Button positions survive ResetAllSettings only when "Btn0" was saved. In that case all three are
// written back, and a missing one becomes "-2".
TEST_F(Settings, ResetKeepsButtonPositionsOnlyWhenTheFirstWasSaved) {
  struct Case {
    const char* name;
    const char* btn[3];  // nullptr = not saved
    const char* after[3];
  };
  const Case cases[] = {
      {"first missing loses the others", {nullptr, "4", "5"}, {nullptr, nullptr, nullptr}},
      {"first saved rewrites all three", {"3", "5", nullptr}, {"3", "5", "-2"}},
      {"removed buttons stay removed", {"-1", "-1", "-1"}, {"-1", "-1", "-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the whole settings key before each case. The check passes when the delete succeeds,
    // or when the key did not exist because "username" is absent.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, SettingsKeyPath()) == ERROR_SUCCESS ||
                  !ValueExists("username"),
              true);
    for (int i = 0; i < 3; ++i)
      if (c.btn[i]) WriteConfigValue("Btn" + std::to_string(i), c.btn[i]);
    WriteConfigValue("username", "Ann");
    WriteConfigValue("TeMabg", "#000000");
    ResetAllSettings();
    for (int i = 0; i < 3; ++i) {
      const std::string name = "Btn" + std::to_string(i);
      EXPECT_EQ(ValueExists(name), c.after[i] != nullptr) << name;
      if (c.after[i]) {
        EXPECT_EQ(ReadConfigValue(name), c.after[i]) << name;
      }
    }
    EXPECT_FALSE(ValueExists("username"));
    EXPECT_FALSE(ValueExists("TeMabg"));
    // The help file value is present after a reset even though nothing was stored in it before.
    EXPECT_TRUE(ValueExists("helpfile"));  // written back even when empty
    EXPECT_EQ(ReadConfigValue("helpfile"), "");
  }
}

// A folder counts as the installation only if it holds MarginoBar.so. The help file is looked up
// as "marginos" plus the language base plus ".html" in that folder. It is remembered only once it
// is found, and SetHelpFile replaces what was found.
TEST_F(Settings, HelpFileIsFoundAndRemembered) {
  const std::string install = prefix_.path() + "/install";
  std::filesystem::create_directory(install);
  std::ofstream(install + "/MarginoBar.so") << "";
  WriteConfigValue("instDir", install);
  EXPECT_EQ(GetInstallDir(), install);
  EXPECT_EQ(GetSetupPath(), install + "/setup");
  EXPECT_EQ(GetHelpFile(), "");
  EXPECT_FALSE(ValueExists("helpfile"));

  std::ofstream(install + "/marginos30000.html") << "<p>Hilfe";
  WriteConfigValue("Lang", "30000");
  EXPECT_EQ(GetHelpFile(), install + "/marginos30000.html");
  EXPECT_EQ(ReadConfigValue("helpfile"), install + "/marginos30000.html");

  const std::string own = prefix_.path() + "/own-help.html";
  std::ofstream(own) << "";
  SetHelpFile(own);
  EXPECT_EQ(GetHelpFile(), own);

  // Without the library in it, the stored folder is not the installation.
  std::filesystem::remove(install + "/MarginoBar.so");
  // Without the library, GetInstallDir falls back to the current directory.
  EXPECT_EQ(GetInstallDir(), GetCurrentDirectory());
}

TEST_F(Settings, OnlineHelpFallsBackToTheHomePage) {
  EXPECT_EQ(GetOnlineHelpAddress().rfind("https://", 0), 0u);
  WriteConfigValue("onlinehelp", "http://help.invalid/x");
  EXPECT_EQ(GetOnlineHelpAddress(), "http://help.invalid/x");
}

// The hive file is overwritten with 4096 bytes of one repeated value. Reads still give the
// defaults, and a write raises RegistryError with ERROR_BADDB and a message naming the hive file.
TEST(SettingsOnDamagedHive, ReadsGiveDefaultsAndWritesRaise) {
  support::testing::TempDir dir;
  std::ofstream(dir / "registry.db", std::ios::binary) << std::string(4096, '\x5A');
  host::registry::UsePrefix(dir.path());
  EXPECT_EQ(ReadConfigValue("username"), "");
  EXPECT_EQ(ReadMarkerStyle("TeMa").bg, "#FFFF66");
  EXPECT_EQ(GetLanguageBase(), 20000);
  try {
    WriteConfigValue("username", "Ann");
    FAIL() << "write reported success";
  } catch (const RegistryError& e) {
    EXPECT_EQ(e.Code(), ERROR_BADDB);
    EXPECT_NE(std::string(e.what()).find(dir / "registry.db"), std::string::npos) << e.what();
  }
  // Points the registry at a fresh folder so that later tests do not open the damaged hive.
  support::testing::TempDir elsewhere;
  host::registry::UsePrefix(elsewhere.path());
}

}  // namespace
