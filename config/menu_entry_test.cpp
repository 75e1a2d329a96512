/*
 * Writes and removes the menu entry inside a ScopedPrefix and reads the key back value by value.
 * It checks the key's exact contents, that a second write changes nothing, and that removal takes
 * subkeys added by others but leaves the shared parent key.
 */
#include "config/menu_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;

// The values of the entry's key, or nullopt when the key is missing.
std::optional<std::map<std::string, std::string>> EntryValues() {
  // Enumerates values by index until the call fails, which ends the loop at the first index past
  // the last value; each value must be a string.
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, MenuEntryKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::map<std::string, std::string> values;
  std::string name, data;
  DWORD type = 0;
  for (DWORD i = 0; RegEnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i) {
    EXPECT_EQ(type, REG_SZ) << name;
    values[name] = data;
  }
  RegCloseKey(key);
  return values;
}

TEST(MenuEntry, WritingGivesExactlyTheFourValuesAndWritingAgainTheSame) {
  ScopedPrefix prefix;
  EXPECT_EQ(MenuEntryKeyPath(),
            "Software\\Microsoft\\Internet Explorer\\Extensions\\"
            "{2D8F6B13-A947-4C5E-B380-5E1A7C9F0D62}");
  WriteMenuEntry();
  auto first = EntryValues();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 4u);
  EXPECT_EQ(first->at("CLSID"), "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}");
  EXPECT_EQ(AnsiToWide(first->at("MenuText")), u"Marginosoptionen");
  EXPECT_EQ(AnsiToWide(first->at("MenuStatusBar")),
            u"Ermöglicht, das Marginos-Plugin zu konfigurieren");
  const std::string& exec = first->at("Exec");
  EXPECT_EQ(exec.substr(exec.size() - 6), "/setup") << exec;
  WriteMenuEntry();
  // Comparing the optionals compares every name and value, so a second write must leave exactly
  // the same four.
  EXPECT_EQ(EntryValues(), first);
}

TEST(MenuEntry, RemovingTakesTheWholeKeyAndAMissingKeyIsNoError) {
  ScopedPrefix prefix;
  WriteMenuEntry();
  HKEY key;
  // A subkey holding a value the entry never writes, to show that removal takes the whole tree.
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, MenuEntryKeyPath() + "\\Other", KEY_ALL_ACCESS, &key),
      ERROR_SUCCESS);
  RegSetValueEx(key, "Added", REG_SZ, "by someone else");
  RegCloseKey(key);
  RemoveMenuEntry();
  EXPECT_FALSE(EntryValues());
  // The key is gone by now, so this second removal checks the missing-key case.
  EXPECT_NO_THROW(RemoveMenuEntry());
  // The Extensions key of others stays.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer\\Extensions",
                         KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
