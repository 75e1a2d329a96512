// Class factories, live-object counting and class registration.
#include "helper/com_server.h"

#include "platform/registry.h"
#include "platform/system.h"

namespace {

// Sets a key's value, creating the key; raises the registration error.
void WriteKey(HKEY root, const std::string& key, const std::string& name,
              const std::string& value) {
  HKEY h = nullptr;
  LSTATUS s = RegCreateKeyEx(root, key, KEY_WRITE, &h);
  if (s == ERROR_SUCCESS) {
    s = RegSetValueEx(h, name, REG_SZ, value);
    RegCloseKey(h);
  }
  if (s != ERROR_SUCCESS) throw RegistrationError(kRegistrationErrorText);
}

void DeleteKey(HKEY root, const std::string& key) { RegDeleteKey(root, key); }

// The module's file name without folder and extension.
std::string ServerName(const std::string& modulePath) {
  std::string name = modulePath.substr(modulePath.find_last_of('/') + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

std::atomic<long>& ServerCounts::objects() {
  static std::atomic<long> n{0};
  return n;
}

std::atomic<long>& ServerCounts::made() {
  static std::atomic<long> n{0};
  return n;
}

std::atomic<long>& ServerCounts::locks() {
  static std::atomic<long> n{0};
  return n;
}

TComObjectFactory::TComObjectFactory(const CLSID& clsid, std::string className,
                                     std::string description, Creator create)
    : clsid_(clsid),
      className_(std::move(className)),
      description_(std::move(description)),
      create_(std::move(create)) {
  ServerFactories().push_back(this);
}

HRESULT TComObjectFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IClassFactory::kIID) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG TComObjectFactory::AddRef() {
  if (++refs_ == 1) ServerCounts::Lock();
  return static_cast<ULONG>(refs_.load() + 1);
}

ULONG TComObjectFactory::Release() {
  if (--refs_ == 0) ServerCounts::Unlock();
  return static_cast<ULONG>(refs_.load() + 1);
}

HRESULT TComObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  try {
    return create_(riid, ppv);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TComObjectFactory::LockServer(BOOL lock) {
  if (lock)
    ServerCounts::Lock();
  else
    ServerCounts::Unlock();
  return S_OK;
}

std::string TComObjectFactory::ProgId(const std::string& modulePath) const {
  return ServerName(modulePath) + "." + className_;
}

void TComObjectFactory::UpdateRegistry(bool doRegister, ServerKind kind,
                                       const std::string& modulePath) {
  const std::string clsid = GuidToString(clsid_);
  const std::string k = "CLSID\\" + clsid;
  const std::string serverKey = kind == ServerKind::kLibrary ? "InprocServer32" : "LocalServer32";
  const std::string p = ProgId(modulePath);
  if (doRegister) {
    WriteKey(HKEY_CLASSES_ROOT, k, "", description_);
    // Paths are used as they are: there are no short names to fall back on.
    WriteKey(HKEY_CLASSES_ROOT, k + "\\" + serverKey, "", modulePath);
    if (kind == ServerKind::kLibrary)
      WriteKey(HKEY_CLASSES_ROOT, k + "\\" + serverKey, "ThreadingModel", "Apartment");
    if (!className_.empty()) {
      WriteKey(HKEY_CLASSES_ROOT, p, "", description_);
      WriteKey(HKEY_CLASSES_ROOT, p + "\\Clsid", "", clsid);
      WriteKey(HKEY_CLASSES_ROOT, k + "\\ProgID", "", p);
    }
  } else {
    if (!className_.empty()) {
      DeleteKey(HKEY_CLASSES_ROOT, k + "\\ProgID");
      DeleteKey(HKEY_CLASSES_ROOT, p + "\\Clsid");
      DeleteKey(HKEY_CLASSES_ROOT, p);
    }
    DeleteKey(HKEY_CLASSES_ROOT, k + "\\" + serverKey);
    DeleteKey(HKEY_CLASSES_ROOT, k);
  }
}

std::vector<TComObjectFactory*>& ServerFactories() {
  static std::vector<TComObjectFactory*> factories;
  return factories;
}

HRESULT ServerGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (TComObjectFactory* f : ServerFactories())
    if (f->ClassId() == clsid) return f->QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() { return ServerCounts::CanUnload() ? S_OK : S_FALSE; }

HRESULT ServerRegister(ServerKind kind, const std::string& modulePath) {
  try {
    for (TComObjectFactory* f : ServerFactories()) f->UpdateRegistry(true, kind, modulePath);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT ServerUnregister(ServerKind kind, const std::string& modulePath) {
  try {
    for (TComObjectFactory* f : ServerFactories()) f->UpdateRegistry(false, kind, modulePath);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}
