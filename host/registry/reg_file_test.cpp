#include "host/registry/reg_file.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;
using namespace std::string_literals;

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
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i));
  ASSERT_EQ(RegSetValueEx(k, "blob", REG_BINARY, blob), ERROR_SUCCESS);
  RegCloseKey(k);
  std::string first;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKLM\\Long", &first).ok);
  EXPECT_NE(first.find("[HKEY_LOCAL_MACHINE\\Long]"), std::string::npos);
  EXPECT_NE(first.find(",\\\n  "), std::string::npos);
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Long"), ERROR_SUCCESS);
  ASSERT_TRUE(host::registry::ImportRegistryText(first).ok);
  std::string second;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKLM\\Long", &second).ok);
  EXPECT_EQ(first, second);
}

TEST(RegFile, DeletionsAndForeignEncodings) {
  ScopedPrefix prefix;
  ASSERT_TRUE(host::registry::ImportRegistryText(kSample).ok);
  const std::string edits =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Sample\\Sub]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Sample]\r\n"
      "\"bin\"=-\r\n"
      "\"missing\"=-\r\n";
  // The registry editor writes UTF-16 with a byte order mark.
  std::string utf16 = "\xFF\xFE";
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
  ASSERT_TRUE(host::registry::ImportRegistryText(utf16).ok);
  std::string out;
  EXPECT_FALSE(host::registry::ExportRegistryKey("HKEY_CURRENT_USER\\Absent", &out).ok);
}

}  // namespace
