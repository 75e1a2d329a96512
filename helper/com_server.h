// The COM server layer both deliverables share: class factories made at
// start-up, the count of live objects, and class registration.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com.h"

// A registration step that could not be carried out; ends the registration.
class RegistrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kRegistrationErrorText =
    "Fehler beim Erstellen eines Eintrages in die Systemregistrierung";

// How the module serves its classes.
enum class ServerKind { kLibrary, kProgram };

// Counts the live objects and outside references of the server, with
// atomic counters since browser windows may run on different threads.
class ServerCounts {
 public:
  static void ObjectCreated() {
    ++objects();
    ++made();
  }
  static void ObjectDestroyed() { --objects(); }
  static void Lock() { ++locks(); }
  static void Unlock() { --locks(); }
  static bool CanUnload() { return objects().load() == 0 && locks().load() == 0; }
  static long LiveObjects() { return objects().load(); }
  // Every object made since the start, gone or not.
  static long ObjectsMade() { return made().load(); }

 private:
  static std::atomic<long>& objects();
  static std::atomic<long>& locks();
  static std::atomic<long>& made();
};

// A creatable class: its factory and its registry entries.
class TComObjectFactory : public IClassFactory {
 public:
  using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

  TComObjectFactory(const CLSID& clsid, std::string className, std::string description,
                    Creator create);
  virtual ~TComObjectFactory() = default;

  // IUnknown: the factory lives as long as the module; references from
  // outside keep the module loaded.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // IClassFactory: every request makes a new object.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

  const CLSID& ClassId() const { return clsid_; }
  const std::string& ClassName() const { return className_; }
  const std::string& Description() const { return description_; }
  // The server name, a full stop and the class name.
  std::string ProgId(const std::string& modulePath) const;

  // Writes (or removes) the class's entries for a server at modulePath.
  // Registration raises RegistrationError; unregistration never fails.
  virtual void UpdateRegistry(bool doRegister, ServerKind kind, const std::string& modulePath);

 private:
  CLSID clsid_;
  std::string className_;
  std::string description_;
  Creator create_;
  std::atomic<long> refs_{0};
};

// The factories of this module, in the order they were made.
std::vector<TComObjectFactory*>& ServerFactories();

// The library exports' work, for any module that links this layer.
HRESULT ServerGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(ServerKind kind, const std::string& modulePath);
HRESULT ServerUnregister(ServerKind kind, const std::string& modulePath);
