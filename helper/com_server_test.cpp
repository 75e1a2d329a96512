#include "helper/com_server.h"

#include <gtest/gtest.h>

#include <fstream>

#include "helper/marker_factory.h"
#include "platform/registry.h"
#include "settings/margino_opts.h"
#include "tests/support/scoped_prefix.h"

namespace {

// A live object of the server, as a marker or a bar is.
class Counted final : public IUnknown {
 public:
  Counted() { ServerCounts::ObjectCreated(); }
  ~Counted() { ServerCounts::ObjectDestroyed(); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  ULONG refs_ = 0;
};

HRESULT CreateCounted(REFIID riid, void** ppv) {
  ComPtr<IUnknown> obj(new Counted);
  return obj->QueryInterface(riid, ppv);
}

// The marker's factory as the library makes it, with a stand-in object.
TmarkerFac& Factory() {
  static TmarkerFac* f = new TmarkerFac(CreateCounted);
  return *f;
}

std::string Value(HKEY root, const std::string& key, const std::string& name, LSTATUS* status) {
  HKEY h = nullptr;
  std::string data;
  *status = RegOpenKeyEx(root, key, KEY_READ, &h);
  if (*status == ERROR_SUCCESS) {
    *status = RegQueryValueEx(h, name, nullptr, &data);
    RegCloseKey(h);
  }
  return data;
}

std::string Value(HKEY root, const std::string& key, const std::string& name) {
  LSTATUS s;
  std::string v = Value(root, key, name, &s);
  EXPECT_EQ(s, ERROR_SUCCESS) << key << " " << name;
  return v;
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(root, key, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

const std::string kClass = "CLSID\\{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}";

TEST(ComServer, RegistrationWritesTheClassAndHelperEntries) {
  support::testing::ScopedPrefix prefix;
  Factory();
  const std::string path = "/opt/margino dir/MarginoBar.so";
  ASSERT_EQ(ServerRegister(ServerKind::kLibrary, path), S_OK);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass, ""), kMarkerDescription);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32", ""), path);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\ProgID", ""), "MarginoBar.Marginos");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "MarginoBar.Marginos", ""), kMarkerDescription);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "MarginoBar.Marginos\\Clsid", ""),
            "{4B1D7E20-6C3A-4F85-9E21-7A0C3D5B8F14}");
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, TmarkerFac::HelperKey()));
  HKEY helper = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, TmarkerFac::HelperKey(), KEY_READ, &helper),
            ERROR_SUCCESS);
  std::string name;
  EXPECT_EQ(RegEnumValue(helper, 0, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(helper);

  // A program registers as a local server, without a threading model.
  ASSERT_EQ(ServerRegister(ServerKind::kProgram, "/usr/bin/marginoconfig"), S_OK);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", ""), "/usr/bin/marginoconfig");
  LSTATUS s;
  Value(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", "ThreadingModel", &s);
  EXPECT_EQ(s, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\ProgID", ""), "marginoconfig.Marginos");
}

TEST(ComServer, RenamedLibraryWritesOtherProgrammaticIdentifiers) {
  support::testing::ScopedPrefix prefix;
  Factory();
  ASSERT_EQ(ServerRegister(ServerKind::kLibrary, "/lib/Renamed.so"), S_OK);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\ProgID", ""), "Renamed.Marginos");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Renamed.Marginos\\Clsid"));
}

TEST(ComServer, UnregistrationRemovesEverythingAndNeverFails) {
  support::testing::ScopedPrefix prefix;
  Factory();
  EXPECT_EQ(ServerUnregister(ServerKind::kLibrary, "/x/MarginoBar.so"), S_OK);  // nothing there
  ASSERT_EQ(ServerRegister(ServerKind::kLibrary, "/x/MarginoBar.so"), S_OK);
  EXPECT_EQ(ServerUnregister(ServerKind::kLibrary, "/x/MarginoBar.so"), S_OK);
  for (const std::string& key : {kClass, std::string("MarginoBar.Marginos")})
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, TmarkerFac::HelperKey()));
}

TEST(ComServer, RegistrationFailureAnswersEFail) {
  support::testing::TempDir dir;
  std::ofstream(dir / "registry.db") << std::string(4096, 'x');  // a damaged hive
  host::registry::UsePrefix(dir.path());
  Factory();
  EXPECT_EQ(ServerRegister(ServerKind::kLibrary, "/x/MarginoBar.so"), E_FAIL);
  support::testing::TempDir elsewhere;
  host::registry::UsePrefix(elsewhere.path());
}

TEST(ComServer, ClassObjectsAndUnloading) {
  Factory();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(ServerGetClassObject(MakeGuid("{00000000-0000-0000-0000-0000000000AB}"),
                                 IClassFactory::kIID, &out),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(
      ServerGetClassObject(CLSID_Marker, IClassFactory::kIID, factory.ReleaseAndGetVoidAddress()),
      S_OK);
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);  // referenced from outside
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, a.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, b.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_NE(a.Get(), b.Get());  // every request makes a new object
  EXPECT_EQ(ServerCounts::LiveObjects(), 2);
  void* agg = nullptr;
  EXPECT_EQ(factory->CreateInstance(a.Get(), IID_IUnknown, &agg), CLASS_E_NOAGGREGATION);
  factory = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);  // objects alive
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> locked;
  ASSERT_EQ(
      ServerGetClassObject(CLSID_Marker, IClassFactory::kIID, locked.ReleaseAndGetVoidAddress()),
      S_OK);
  locked->LockServer(TRUE);
  locked = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);  // locked
  ServerGetClassObject(CLSID_Marker, IClassFactory::kIID, locked.ReleaseAndGetVoidAddress());
  locked->LockServer(FALSE);
  locked = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

}  // namespace
