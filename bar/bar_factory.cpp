// The explorer bar's class factory and its registry entries.
#include "bar/bar_factory.h"

#include "bar/t_bar.h"
#include "platform/browser.h"
#include "platform/registry.h"

namespace {

// The bar's default width, 150 pixels, as a little-endian number, then four zero bytes.
const std::string kBarSize("\x96\0\0\0\0\0\0\0", 8);

// Frees its key at the end of each step, also when the step fails.
class KeyHolder {
 public:
  KeyHolder() = default;
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  ~KeyHolder() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void CreateKey(HKEY root, const std::string& path) {
  KeyHolder key;
  if (RegCreateKeyEx(root, path, KEY_WRITE, key.out()) != ERROR_SUCCESS)
    throw RegistrationError(
        "Erzeugung von Schl\xFC"
        "ssel " +
        path + " misslungen");
}

}  // namespace

TBarFac::TBarFac(Creator create)
    : TComObjectFactory(CLSID_MarginoBar, kBarClassName, kBarDescription, std::move(create)) {}

std::string TBarFac::CategoryKey() {
  return "CLSID\\" + GuidToString(CLSID_MarginoBar) + "\\Implemented Categories\\" +
         GuidToString(CATID_InfoBand);
}

std::string TBarFac::ExplorerBarKey() {
  return std::string(kExplorerBarsKey) + "\\" + GuidToString(CLSID_MarginoBar);
}

void TBarFac::UpdateRegistry(bool doRegister, ServerKind kind, const std::string& modulePath) {
  if (doRegister) {
    TComObjectFactory::UpdateRegistry(true, kind, modulePath);
    CreateKey(HKEY_CLASSES_ROOT, CategoryKey());
    CreateKey(HKEY_LOCAL_MACHINE, ExplorerBarKey());
    KeyHolder key;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, ExplorerBarKey(), KEY_WRITE, key.out()) !=
            ERROR_SUCCESS ||
        RegSetValueEx(key.get(), "BarSize", REG_BINARY, kBarSize) != ERROR_SUCCESS)
      throw RegistrationError("Schreiben von BarSize in " + ExplorerBarKey() + " misslungen");
    return;
  }
  // The category key goes first: the common step removes only a class key
  // without subkeys, and would otherwise leave the class key behind.
  RegDeleteTree(HKEY_CLASSES_ROOT, CategoryKey());
  RegDeleteTree(HKEY_CLASSES_ROOT,
                "CLSID\\" + GuidToString(CLSID_MarginoBar) + "\\Implemented Categories");
  TComObjectFactory::UpdateRegistry(false, kind, modulePath);
  RegDeleteTree(HKEY_LOCAL_MACHINE, ExplorerBarKey());
}
