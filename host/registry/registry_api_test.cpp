/*
 * Each test runs the platform registry calls end to end on a fresh prefix, so no test sees another
 * test's keys. The tests cover round-tripping each value type, case-insensitive names, deleting
 * values, keys and trees, enumeration order, refused handles and paths, HKCR's mapping onto HKLM,
 * persistence, seeding of a new prefix, and a damaged hive. Key closes its handle on scope exit
 * even when an ASSERT returns early, and Read records a failed query without stopping the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/registry/hive.h"
#include "host/registry/prefix.h"
#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;

// Owns an open key for a test.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// A failed query is only recorded by EXPECT, so this returns empty data and the test goes on to
// its own checks; the value name is added to the failure message.
std::string Read(HKEY key, const std::string& name, DWORD* type = nullptr) {
  std::string data;
  DWORD t = 0;
  EXPECT_EQ(RegQueryValueEx(key, name, &t, &data), ERROR_SUCCESS) << name;
  if (type) *type = t;
  return data;
}

TEST(Registry, ValuesOfEachTypeRoundTrip) {
  ScopedPrefix prefix;
  Key k;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Test", KEY_ALL_ACCESS, &k.h, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {"text", REG_SZ, "plain text"},
      {"empty", REG_SZ, ""},
      {"code page", REG_SZ, "Gr\xFC\xDF\x65 \x80 5"},  // "Grüße € 5" in Windows-1252
      {"binary", REG_BINARY, std::string("\x00\x01\xFF\x00", 4)},
      {"dword", REG_DWORD, std::string("\x2A\x00\x00\x00", 4)},
  };
  // All values are written before any is read, so each read also shows that later writes left
  // earlier values intact.
  for (const auto& c : cases) ASSERT_EQ(RegSetValueEx(k.h, c.name, c.type, c.data), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0;
    EXPECT_EQ(Read(k.h, c.name, &type), c.data);
    EXPECT_EQ(type, c.type);
  }
  // Text is stored as the platform does: it ends at its terminator.
  ASSERT_EQ(RegSetValueEx(k.h, "nul", REG_SZ, std::string("ab\0cd", 5)), ERROR_SUCCESS);
  EXPECT_EQ(Read(k.h, "nul"), "ab");
  EXPECT_EQ(RegSetValueEx(k.h, "bad dword", REG_DWORD, "12"), ERROR_INVALID_PARAMETER);
}

TEST(Registry, NamesIgnoreCaseAndKeepTheirCase) {
  ScopedPrefix prefix;
  Key a, b;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\MixedCase", KEY_ALL_ACCESS, &a.h),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(a.h, "TeMabg", REG_SZ, "#FFFF66"), ERROR_SUCCESS);
  DWORD disposition = 0;
  // A different spelling of an existing path opens the same key, and the disposition reports it as
  // existing.
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", KEY_ALL_ACCESS, &b.h, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Read(b.h, "temaBG"), "#FFFF66");
  // Writing through another spelling changes the value, not its name.
  ASSERT_EQ(RegSetValueEx(b.h, "TEMABG", REG_SZ, "#000000"), ERROR_SUCCESS);
  std::string name;
  // Enumeration returns the name as it was first written, not the spelling used in the later
  // write.
  ASSERT_EQ(RegEnumValue(a.h, 0, &name, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name, "TeMabg");
  EXPECT_EQ(Read(a.h, "temabg"), "#000000");
  ASSERT_EQ(RegEnumKeyEx(HKEY_CURRENT_USER, 0, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Control Panel");  // seeded, sorted before "Software"
}

TEST(Registry, DeletingKeysValuesAndTrees) {
  ScopedPrefix prefix;
  Key top;
  // Creating "T\\A\\B" also creates the intermediate keys T and A.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "T\\A\\B", KEY_ALL_ACCESS, &top.h), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(top.h, "v", REG_SZ, "x"), ERROR_SUCCESS);
  Key t;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "T", KEY_ALL_ACCESS, &t.h), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(t.h, "kept", REG_SZ, "1"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteValue(top.h, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(top.h, "v"), ERROR_FILE_NOT_FOUND);
  // A key with subkeys is not deleted without its tree.
  EXPECT_EQ(RegDeleteKey(t.h, "A"), ERROR_ACCESS_DENIED);
  // The lowercase "a" still matches the subkey "A", because names are compared without case.
  EXPECT_EQ(RegDeleteTree(t.h, "a"), ERROR_SUCCESS);
  Key gone;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "T\\A\\B", KEY_READ, &gone.h), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key answers as the platform does, never crashes.
  EXPECT_EQ(RegSetValueEx(top.h, "v", REG_SZ, "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(Read(t.h, "kept"), "1");
  // An empty subkey empties the key but keeps it.
  EXPECT_EQ(RegDeleteTree(t.h, ""), ERROR_SUCCESS);
  std::string data;
  EXPECT_EQ(RegQueryValueEx(t.h, "kept", nullptr, &data), ERROR_FILE_NOT_FOUND);
  // T is empty by now, so a plain delete succeeds; the second delete at 516 finds nothing.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "T"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "T"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, EnumeratesInNameOrderUntilNoMoreItems) {
  ScopedPrefix prefix;
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "E", KEY_ALL_ACCESS, &k.h), ERROR_SUCCESS);
  for (const char* sub : {"b", "C", "a"}) {
    Key s;
    ASSERT_EQ(RegCreateKeyEx(k.h, sub, KEY_ALL_ACCESS, &s.h), ERROR_SUCCESS);
  }
  std::vector<std::string> names;
  std::string name;
  // The loop stops at the first status other than success. The expected order a, b, C shows that
  // the sort ignores case, since plain byte order would put "C" first.
  for (DWORD i = 0; RegEnumKeyEx(k.h, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(RegEnumValue(k.h, 0, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, BadHandlesAndPathsAreRefused) {
  ScopedPrefix prefix;
  HKEY stale = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "S", KEY_ALL_ACCESS, &stale), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
  std::string data;
  HKEY out = nullptr;
  // 0xDEAD is odd, while every issued handle is 0x1000 plus a multiple of 4, so this value is
  // never in the table.
  const HKEY foreign = HandleFromValue<HKEY>(0xDEAD);
  for (HKEY bad : {stale, foreign}) {
    EXPECT_EQ(RegQueryValueEx(bad, "x", nullptr, &data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(bad, "x", REG_SZ, "y"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(bad, "x", KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
  }
  // The first path has a leading backslash and the second has an empty level.
  for (const char* path : {"\\Software", "A\\\\B"})
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &out), ERROR_BAD_PATHNAME)
        << path;
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST(Registry, ClassesRootIsTheMachineClassesKey) {
  ScopedPrefix prefix;
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{X}", KEY_ALL_ACCESS, &k.h), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k.h, "", REG_SZ, "default"), ERROR_SUCCESS);
  Key m;
  // The key was created through HKCR, and here it is opened through HKLM\\Software\\Classes with a
  // different case, "{x}".
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{x}", KEY_READ, &m.h),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(m.h, ""), "default");
}

TEST(Registry, ValuesPersistAcrossReopening) {
  ScopedPrefix prefix;
  {
    Key k;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "P", KEY_ALL_ACCESS, &k.h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "v", REG_SZ, "kept"), ERROR_SUCCESS);
  }
  host::registry::UsePrefix(prefix.path());  // as another process starting on this prefix
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", KEY_READ, &k.h), ERROR_SUCCESS);
  EXPECT_EQ(Read(k.h, "v"), "kept");
  EXPECT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
}

TEST(Registry, NewPrefixIsSeededWithDocumentsAndLocale) {
  support::testing::TempDir dir;
  host::registry::UsePrefix(dir.path());
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, host::registry::kShellFoldersKey, KEY_READ, &k.h),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(k.h, "Personal"), host::registry::UserDocumentsDir());
  Key intl;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ, &intl.h),
            ERROR_SUCCESS);
  EXPECT_FALSE(Read(intl.h, "sDecimal").empty());
  support::testing::TempDir after;
  host::registry::UsePrefix(after.path());
}

// A damaged hive: reads answer "missing", writes fail naming the file, and
// the file is left exactly as it was.
TEST(Registry, DamagedHiveIsNeverReplaced) {
  support::testing::TempDir dir;
  const std::string hive = dir / "registry.db";
  // The file is well over 5000 bytes of text that is not a hive.
  const std::string garbage = "this is not a registry hive\n" + std::string(5000, 'x');
  std::ofstream(hive, std::ios::binary) << garbage;
  host::registry::UsePrefix(dir.path());

  HKEY k = nullptr;
  // On a damaged hive, reads report the key or value as missing rather than failing.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  std::string data;
  EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, "x", nullptr, &data), ERROR_FILE_NOT_FOUND);
  LSTATUS s = RegCreateKeyEx(HKEY_CURRENT_USER, "Software", KEY_WRITE, &k);
  EXPECT_EQ(s, ERROR_BADDB);
  // The error text must contain the hive file's path, which comes from the detail the failed call
  // left behind.
  EXPECT_NE(RegErrorText(s).find(hive), std::string::npos) << RegErrorText(s);
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "x", REG_SZ, "y"), ERROR_BADDB);

  std::ifstream in(hive, std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must match its original bytes exactly, so no failed write touched it.
  EXPECT_EQ(after, garbage);
  support::testing::TempDir elsewhere;
  host::registry::UsePrefix(elsewhere.path());
}

}  // namespace
