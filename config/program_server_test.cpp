/*
 * Runs the program server against a test registry and checks the switch parsing and what the
 * register and unregister switches write or remove. It also checks that a running server offers
 * only its own class until it is destroyed, and when a client start counts as finished. Last, it
 * checks that a failing registry write ends the start with a registry message. The factory makes
 * Counted objects, whose life drives the ServerCounts figures.
 */
#include "config/program_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "helper/marker_factory.h"
#include "host/registry/fault_vfs.h"
#include "host/registry/hive.h"
#include "platform/browser.h"
#include "platform/registry.h"
#include "settings/margino_opts.h"
#include "tests/support/fault_plan.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ScopedPrefix;

// An object of the server: counted alive from creation to its last release.
class Counted final : public IUnknown {
 public:
  // Counts each creation; refs_ starts at 0, so the creator's AddRef takes it to 1.
  Counted() { ServerCounts::ObjectCreated(); }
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
    // The last Release records the destruction before deleting, which is what LiveObjects and
    // ClientsGone read.
    if (--refs_ > 0) return refs_;
    ServerCounts::ObjectDestroyed();
    delete this;
    return 0;
  }

 private:
  // A private destructor leaves Release as the only way to destroy the object.
  virtual ~Counted() = default;
  ULONG refs_ = 0;
};

// References go to 1 after AddRef, 2 after a successful QueryInterface and back to 1 after
// Release, so the caller holds the only one. A refused interface drops the count to 0, and the
// object is destroyed and counted as such.
HRESULT CreateCounted(REFIID riid, void** ppv) {
  auto* object = new Counted;
  object->AddRef();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// The program's factory, as the program makes it.
TmarkerFac gMarkerFactory(CreateCounted);

constexpr const char* kProgram = "/opt/margino/bin/marginoconfig";

// nullopt when either the key or the value is missing; an empty name reads the key's default
// value.
std::optional<std::string> Value(HKEY root, const std::string& key, const std::string& name) {
  HKEY h;
  if (RegOpenKeyEx(root, key, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  std::string data;
  DWORD type = 0;
  LSTATUS s = RegQueryValueEx(h, name, &type, &data);
  RegCloseKey(h);
  if (s != ERROR_SUCCESS) return std::nullopt;
  return data;
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyEx(root, key, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

const std::string kClass = "CLSID\\" + GuidToString(CLSID_Marker);

TEST(StartMode, SwitchesAfterSlashOrDashInAnyLetterCase) {
  struct Case {
    std::vector<std::string> args;
    StartMode mode;
  };
  // An argument with no prefix, extra letters, a doubled or wrong prefix, or no word after the
  // prefix is a normal start; a switch after another argument still counts.
  const Case cases[] = {
      {{}, StartMode::kNormal},
      {{"/REGSERVER"}, StartMode::kRegister},
      {{"-RegServer"}, StartMode::kRegister},
      {{"/unregserver"}, StartMode::kUnregister},
      {{"-UnRegServer"}, StartMode::kUnregister},
      {{"/Automation"}, StartMode::kAutomation},
      {{"-embedding"}, StartMode::kEmbedding},
      {{"somefile", "/regserver"}, StartMode::kRegister},
      {{"REGSERVER"}, StartMode::kNormal},
      {{"/regserverx"}, StartMode::kNormal},
      {{"--regserver"}, StartMode::kNormal},
      {{"\\regserver"}, StartMode::kNormal},
      {{"/"}, StartMode::kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    EXPECT_EQ(FindStartMode(c.args), c.mode);
  }
}

TEST(ProgramServer, RegisterSwitchWritesTheLocalServerEntriesAndEnds) {
  ScopedPrefix prefix;
  std::string error;
  TProgramServer server(StartMode::kRegister, kProgram);
  EXPECT_FALSE(server.Start(&error));
  EXPECT_EQ(error, "");
  // The register switch writes the class, its LocalServer32 path without a threading model, no
  // in-process entry, and the ProgID in both directions.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass, ""), kMarkerDescription);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", ""), kProgram);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", "ThreadingModel"), std::nullopt);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass + "\\InprocServer32"));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\ProgID", ""), "marginoconfig.Marginos");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "marginoconfig.Marginos\\Clsid", ""),
            GuidToString(CLSID_Marker));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, TmarkerFac::HelperKey()));
  // Not offered: the program ends here.
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
}

TEST(ProgramServer, UnregisterSwitchRemovesTheEntriesAndEndsAlsoWhenThereAreNone) {
  ScopedPrefix prefix;
  // Two rounds show that registering again after removal works, and that removing again works too.
  for (int round = 0; round < 2; ++round) {
    TProgramServer(StartMode::kRegister, kProgram).Start(nullptr);
    TProgramServer server(StartMode::kUnregister, kProgram);
    std::string error;
    EXPECT_FALSE(server.Start(&error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "marginoconfig.Marginos"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, TmarkerFac::HelperKey()));
  }
  // With nothing left to remove, unregistering still ends the program.
  EXPECT_FALSE(TProgramServer(StartMode::kUnregister, kProgram).Start(nullptr));
}

TEST(ProgramServer, ARunningProgramRegistersAndOffersItsClassesUntilItEnds) {
  ScopedPrefix prefix;
  {
    TProgramServer server(StartMode::kNormal, kProgram);
    ASSERT_TRUE(server.Start(nullptr));
    EXPECT_EQ(Value(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", ""), kProgram);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // The server's class object made one counted object.
    EXPECT_EQ(ServerCounts::LiveObjects(), 1);
    object->Release();
    // Another class is not offered.
    EXPECT_EQ(
        CoCreateInstance(MakeGuid("{00000000-1111-2222-3333-444444444444}"), nullptr,
                         CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(server.ClientsGone());  // a person's start ends with the form
  }
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(ServerCounts::LiveObjects(), 0);
}

TEST(ProgramServer, AStartForAClientEndsWhenItsLastObjectIsReleased) {
  ScopedPrefix prefix;
  for (StartMode mode : {StartMode::kAutomation, StartMode::kEmbedding}) {
    TProgramServer server(mode, kProgram);
    ASSERT_TRUE(server.Start(nullptr));
    // The counts are shared by every server in the process, so the check is made against the count
    // from before.
    long before = ServerCounts::ObjectsMade();
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    EXPECT_EQ(ServerCounts::ObjectsMade(), before + 2);
    EXPECT_FALSE(server.ClientsGone());
    first->Release();
    EXPECT_FALSE(server.ClientsGone());
    second->Release();
    EXPECT_TRUE(server.ClientsGone());
  }
}

TEST(ProgramServer, AFailedRegistrationEndsTheStartWithTheRegistryMessage) {
  ScopedPrefix prefix;
  int failures = 0;
  // Fails the step-th registry operation with a full disk, for step = 1, 2 and so on. Once a plan
  // no longer fires, every operation of a start has run and the start must go on, which ends the
  // loop.
  for (int step = 1; step < 200; ++step) {
    support::testing::FaultPlan plan(step, support::testing::FaultMode::kDiskFull);
    // The hive is reopened over the faulting file layer for the start and over the plain one
    // before the checks, so the checks themselves cannot fail.
    host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
    host::registry::ArmFaultVfs(&plan);
    TProgramServer server(StartMode::kNormal, kProgram);
    std::string error;
    bool goOn = server.Start(&error);
    host::registry::ArmFaultVfs(nullptr);
    host::registry::Hive::Instance().Open(prefix.hive());
    if (!plan.fired()) {
      EXPECT_TRUE(goOn);
      break;
    }
    SCOPED_TRACE(step);
    if (goOn) continue;  // the fault hit no write that mattered
    ++failures;
    // A failed start reports one of the registry layer's two messages and offers no class.
    EXPECT_TRUE(error == "Fehler beim Erstellen eines Eintrages in die Systemregistrierung" ||
                error.rfind("Erzeugung von Schl\xFC"
                            "ssel ",
                            0) == 0)
        << error;
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Marker, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
  }
  // At least one step must have hit a write that ended the start.
  EXPECT_GT(failures, 0);
}

}  // namespace
