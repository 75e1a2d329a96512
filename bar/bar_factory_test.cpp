// The explorer bar's registry entries: written, rewritten and removed whole.
#include "bar/bar_factory.h"

#include <gtest/gtest.h>

#include "bar/t_bar.h"
#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace {

// The keys are spelled out literally, so any change to the class id, the category or the
// explorer-bar path makes these tests fail.
const std::string kClass = "CLSID\\{9E3C2A71-58D4-4B0F-A6E2-1C7F9B3D2E05}";
const std::string kCategory =
    kClass + "\\Implemented Categories\\{00021493-0000-0000-C000-000000000046}";
const std::string kBarKey =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{9E3C2A71-58D4-4B0F-A6E2-1C7F9B3D2E05}";
const std::string kPath = "/opt/margino/MarginoBar.so";

// A key counts as present when it opens for reading; the handle is closed at once.
bool KeyExists(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(root, key, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The value's type and bytes; type 0 when it is missing.
std::pair<DWORD, std::string> Value(HKEY root, const std::string& key, const std::string& name) {
  HKEY h = nullptr;
  std::string data;
  DWORD type = 0;
  // A missing key and a missing value both answer type 0 with empty bytes, so a comparison fails
  // instead of reading an unset handle.
  if (RegOpenKeyEx(root, key, KEY_READ, &h) != ERROR_SUCCESS) return {0, {}};
  if (RegQueryValueEx(h, name, &type, &data) != ERROR_SUCCESS) type = 0;
  RegCloseKey(h);
  return {type, data};
}

// The bar's factory as the library makes it: once, for the module's life.
TBarFac& Factory() {
  // Made on the heap and never deleted, so every test shares one factory; the fixture only holds a
  // reference.
  static TBarFac* f = new TBarFac(TBar::Create);
  return *f;
}

class BarFactoryTest : public ::testing::Test {
 protected:
  support::testing::ScopedPrefix prefix;
  TBarFac& factory = Factory();
};

TEST_F(BarFactoryTest, RegistrationWritesClassCategoryAndBarSize) {
  // The second round registers over keys that already exist and must succeed and leave the same
  // values.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first registration" : "registered again");
    ASSERT_NO_THROW(factory.UpdateRegistry(true, ServerKind::kLibrary, kPath));
    // The class key's default value is the description kBarDescription.
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass, "").second, "Margino");
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32", "").second, kPath);
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32", "ThreadingModel").second,
              "Apartment");
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\ProgID", "").second, "MarginoBar.Marginosbar");
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kCategory));
    const auto [type, bytes] = Value(HKEY_LOCAL_MACHINE, kBarKey, "BarSize");
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // Built with an explicit length of 8, so the trailing zero bytes take part in the comparison.
    EXPECT_EQ(bytes, std::string("\x96\0\0\0\0\0\0\0", 8));
  }
}

TEST_F(BarFactoryTest, UnregistrationRemovesEverythingAndMayRunTwice) {
  ASSERT_NO_THROW(factory.UpdateRegistry(true, ServerKind::kLibrary, kPath));
  // What the browser may keep below the bar's key goes with it.
  HKEY kept = nullptr;
  // A subkey below the bar's key checks that unregistration deletes the whole tree, not only an
  // empty key.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kBarKey + "\\State", KEY_WRITE, &kept),
            ERROR_SUCCESS);
  RegCloseKey(kept);
  // The second round unregisters when nothing is left and must not throw.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "registered" : "already gone");
    ASSERT_NO_THROW(factory.UpdateRegistry(false, ServerKind::kLibrary, kPath));
    // The class key can only be gone if its category subkey was deleted first.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "MarginoBar.Marginosbar"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBarKey));
  }
}

TEST_F(BarFactoryTest, MakesBarsThatAnswerTheBandInterfaces) {
  ComPtr<IDeskBand> band;
  ASSERT_EQ(factory.CreateInstance(nullptr, IDeskBand::kIID, band.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IDeskBand> other;
  ASSERT_EQ(factory.CreateInstance(nullptr, IDeskBand::kIID, other.ReleaseAndGetVoidAddress()),
            S_OK);
  // Each CreateInstance makes a new bar rather than handing back a shared one.
  EXPECT_NE(band.Get(), other.Get());
  CLSID id{};
  // The class id read through IPersistStream ties the new object back to the factory's class.
  ASSERT_EQ(band.Query<IPersistStream>()->GetClassID(&id), S_OK);
  EXPECT_TRUE(id == CLSID_MarginoBar);
}

}  // namespace
