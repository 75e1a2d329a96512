// The class objects offered by the running program, found before any registered library.
#include "host/com/class_objects.h"

#include <mutex>
#include <vector>

#include "platform/browser.h"

namespace host::com {
namespace {

struct Offer {
  CLSID clsid;
  IUnknown* object = nullptr;
  DWORD context = 0;
  DWORD flags = 0;
  DWORD cookie = 0;
  bool used = false;
};

struct Offers {
  std::mutex mutex;
  std::vector<Offer> list;
  DWORD nextCookie = 1;
};
Offers& TheOffers() {
  static auto* o = new Offers;
  return *o;
}

}  // namespace

IUnknown* TakeOfferedClassObject(REFCLSID clsid, DWORD context) {
  auto& o = TheOffers();
  std::lock_guard lock(o.mutex);
  for (Offer& offer : o.list) {
    if (offer.clsid != clsid || !(offer.context & context)) continue;
    // A single-use object serves one creation only.
    if (offer.flags == REGCLS_SINGLEUSE && offer.used) continue;
    offer.used = true;
    offer.object->AddRef();
    return offer.object;
  }
  return nullptr;
}

}  // namespace host::com

using namespace host::com;

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie) {
  if (!object || !cookie) return E_INVALIDARG;
  *cookie = 0;
  auto& o = TheOffers();
  std::lock_guard lock(o.mutex);
  object->AddRef();
  o.list.push_back({clsid, object, context, flags, o.nextCookie, false});
  *cookie = o.nextCookie++;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    auto& o = TheOffers();
    std::lock_guard lock(o.mutex);
    for (auto it = o.list.begin(); it != o.list.end(); ++it)
      if (it->cookie == cookie) {
        object = it->object;
        o.list.erase(it);
        break;
      }
  }
  if (!object) return E_INVALIDARG;
  // Released outside the lock: the release may end the object's server.
  object->Release();
  return S_OK;
}
