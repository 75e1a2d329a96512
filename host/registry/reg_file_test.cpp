/*
 * Checks the registry text format from both directions. Importing a file and exporting it must
 * give back the same text, and long binary data must wrap and read back. Deletion lines and UTF-16
 * files must apply. A malformed file must be refused whole and name its line. Keys are capped at
 * 512 levels below the root, while deep keys still export, and a key with many values must export
 * every one in order. Each test starts with a fresh ScopedPrefix, and several tests check results
 * both through the text format and through the platform's Reg* calls.
 */
#include "host/registry/reg_file.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;
using namespace std::string_literals;

// Must equal what export writes, since the first test compares the two texts exactly. The quote
// line uses the escapes that Quote writes, and the umlaut line shows that UTF-8 passes through
// unchanged.
const char* const kSample =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Sample]\n"
    "@=\"default\"\n"
    "\"bin\"=hex:00,01,fe,ff\n"
    "\"count\"=dword:0000002a\n"
    "\"quote\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n"
    "\"umlaut\"=\"Grüße ☺\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Sample\\Sub]\n"
    "\"empty\"=\"\"\n"
    "\n";

TEST(RegFile, ImportThenExportGivesTheSameText) {
  ScopedPrefix prefix;
  ASSERT_TRUE(host::registry::ImportRegistryText(kSample).ok);
  std::string text;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKEY_CURRENT_USER\\Software\\Sample", &text).ok);
  EXPECT_EQ(text, kSample);
  // Through the platform's calls the values read as written.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Sample", KEY_READ, &k), ERROR_SUCCESS);
  std::string data;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueEx(k, "count", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  // dword:0000002a is stored as four little-endian bytes.
  EXPECT_EQ(data, std::string("\x2A\0\0\0", 4));
  ASSERT_EQ(RegQueryValueEx(k, "quote", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, "say \"hi\" C:\\dir\\");
  RegCloseKey(k);
}

TEST(RegFile, LongBinaryValuesWrapAndReadBack) {
  ScopedPrefix prefix;
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Long", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  std::string blob;
  // 300 bytes written as hex run well past 76 characters, so the export has to wrap them.
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i));
  ASSERT_EQ(RegSetValueEx(k, "blob", REG_BINARY, blob), ERROR_SUCCESS);
  RegCloseKey(k);
  std::string first;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKLM\\Long", &first).ok);
  EXPECT_NE(first.find("[HKEY_LOCAL_MACHINE\\Long]"), std::string::npos);
  // The wrap itself: a comma, a backslash, a line feed and the two-space indent.
  EXPECT_NE(first.find(",\\\n  "), std::string::npos);
  // Deleting and then reimporting must give an identical second export, which proves that wrapped
  // hex reads back.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Long"), ERROR_SUCCESS);
  ASSERT_TRUE(host::registry::ImportRegistryText(first).ok);
  std::string second;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKLM\\Long", &second).ok);
  EXPECT_EQ(first, second);
}

TEST(RegFile, DeletionsAndForeignEncodings) {
  ScopedPrefix prefix;
  ASSERT_TRUE(host::registry::ImportRegistryText(kSample).ok);
  // Deletes the Sub key and the "bin" value. "missing" never existed, and deleting it must still
  // succeed because Apply treats a missing value as already deleted.
  const std::string edits =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Sample\\Sub]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Sample]\r\n"
      "\"bin\"=-\r\n"
      "\"missing\"=-\r\n";
  // The registry editor writes UTF-16 with a byte order mark.
  std::string utf16 = "\xFF\xFE";
  // Each ASCII byte followed by a zero byte makes valid UTF-16LE, because edits holds only ASCII.
  for (char c : edits) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  auto r = host::registry::ImportRegistryText(utf16);
  ASSERT_TRUE(r.ok) << r.error;
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Sample\\Sub", KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Sample", KEY_READ, &k), ERROR_SUCCESS);
  std::string data;
  EXPECT_EQ(RegQueryValueEx(k, "bin", nullptr, &data), ERROR_FILE_NOT_FOUND);
  // Values that the file did not name are left untouched.
  EXPECT_EQ(RegQueryValueEx(k, "count", nullptr, &data), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST(RegFile, MalformedFilesAreRefusedWholeWithTheLine) {
  ScopedPrefix prefix;
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::string h =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Ok]\n\"a\"=\"1\"\n";
  // An empty text yields a single empty line, which is skipped, so it fails only for lacking a
  // header and names no line. The cut hex cases are reported at the line where the hex value
  // starts.
  const Case cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\X]\n", "line 1: not a registry file"},
      {"empty", "", "not a registry file"},
      {"unknown root", h + "[HKEY_NOWHERE\\X]\n", "line 5: not a registry key path"},
      {"unclosed key", h + "[HKEY_CURRENT_USER\\X\n", "line 5: a key line must end"},
      {"root itself", h + "[HKEY_CURRENT_USER]\n", "line 5: a root key"},
      {"unquoted name", h + "a=\"1\"\n", "line 5: a value name must be quoted"},
      {"bad dword", h + "\"d\"=dword:12345678x\n", "line 5: malformed dword"},
      {"bad hex", h + "\"b\"=hex:0g\n", "line 5: malformed hex bytes"},
      {"unknown type", h + "\"u\"=qword:1\n", "line 5: unknown value type"},
      {"open string", h + "\"s\"=\"abc\n", "line 5: malformed string value"},
      {"cut after a continued hex line", h + "\"b\"=hex:00,01,\\\n",
       "line 5: the file ends inside a hex value"},
      {"cut on a continued hex line", h + "\"b\"=hex:00,01,\\\n  02,03,\\",
       "line 5: the file ends inside a hex value"},
      {"cut after a continued hex line and blanks", h + "\"b\"=hex:00,\\\r\n  01,\\\r\n  ",
       "line 5: the file ends inside a hex value"},
      {"NUL in a key name", h + "[HKEY_CURRENT_USER\\A\0B]\n"s,
       "line 5: a key name cannot hold NUL"},
      {"NUL in a value name", h + "\"a\0b\"=\"1\"\n"s, "line 5: a value name cannot hold NUL"},
      {"an escaped NUL in a value name", h + "\"a\\\0\"=dword:1\n"s,
       "line 5: a value name cannot hold NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = host::registry::ImportRegistryText(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    HKEY k = nullptr;
    // Nothing of a refused file is written, not even its valid beginning.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Ok", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  }
  // UTF-16 cut after the first byte of a character: the last line is refused.
  std::string utf16 = "\xFF\xFE";
  // The valid file h plus a fifth line of data, encoded as UTF-16LE.
  for (char c : h + "\"x\"=\"1\"\n") {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  for (const std::string& cut : {utf16 + "\"", utf16.substr(0, utf16.size() - 1)}) {
    auto r = host::registry::ImportRegistryText(cut);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(cut.size() == utf16.size() + 1 ? "line 6: " : "line 5: "),
              std::string::npos)
        << r.error;
    EXPECT_NE(r.error.find("half a UTF-16 character"), std::string::npos) << r.error;
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Ok", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  }
  // The uncut text imports, so only the cuts made the two imports above fail.
  ASSERT_TRUE(host::registry::ImportRegistryText(utf16).ok);
  std::string out;
  // Export opens without creating, so an absent key fails.
  EXPECT_FALSE(host::registry::ExportRegistryKey("HKEY_CURRENT_USER\\Absent", &out).ok);
}

}  // namespace

namespace {

// n components: "Deep" followed by n - 1 "k" components, so Levels(512) is exactly at the limit.
std::string Levels(int n) {
  std::string path = "Deep";
  for (int i = 1; i < n; ++i) path += "\\k";
  return path;
}

TEST(RegFile, KeysDeeperThanFiveHundredTwelveLevelsAreRefusedAndDeepOnesExport) {
  ScopedPrefix prefix;
  HKEY k = nullptr;
  // Levels below the root key: the last allowed one, and one more, made at once or one by one.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Levels(512), KEY_ALL_ACCESS, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  // One level past the limit is refused, and so is a path far past it.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Levels(513), KEY_ALL_ACCESS, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Levels(600), KEY_ALL_ACCESS, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Levels(512), KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  HKEY deeper = nullptr;
  // Growing one level at a time from the deepest key is refused as well.
  EXPECT_EQ(RegCreateKeyEx(k, "k", KEY_ALL_ACCESS, &deeper, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
  // An import that would make one is refused whole.
  EXPECT_FALSE(host::registry::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[HKEY_"
                                                  "CURRENT_USER\\" +
                                                  Levels(513) + "]\n\"v\"=\"x\"\n\n")
                   .ok);
  std::string text;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKEY_CURRENT_USER\\Deep", &text).ok);
  std::size_t sections = 0;
  // Every section header follows a line feed. 512 sections means Deep down to its 512th level,
  // with nothing deeper created by the refused calls.
  for (std::size_t at = 0; (at = text.find("\n[", at)) != std::string::npos; ++at) ++sections;
  EXPECT_EQ(sections, 512u);
  // The deepest key has no values, so its header is followed directly by the blank line.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\" + Levels(512) + "]\n\n"), std::string::npos);
}

// A key with many values: asking for each by its index would cost their square.
TEST(RegFile, AKeyWithManyValuesExportsEveryOneInOrder) {
  ScopedPrefix prefix;
  // The names v100000 to v119999 all have the same width, so their string order and their numeric
  // order agree, and the expected text is the file itself.
  constexpr int kValues = 20000;
  std::string reg = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Many]\n";
  for (int i = 0; i < kValues; ++i)
    reg += "\"v" + std::to_string(100000 + i) + "\"=dword:" + std::string(8 - 1, '0') + "1\n";
  reg += "\n";
  ASSERT_TRUE(host::registry::ImportRegistryText(reg).ok);
  std::string text;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKEY_CURRENT_USER\\Many", &text).ok);
  EXPECT_EQ(text, reg);
}

}  // namespace
