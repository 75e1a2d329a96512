// VARIANT copying and clearing with counted references.
#include "platform/com.h"

namespace {
// Only these two tags own a counted reference; the payload of every other tag is copied without
// counting.
bool HoldsObject(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// The payload union is as wide as its widest member, a double or a pointer.
constexpr std::size_t kPayload = sizeof(double) > sizeof(void*) ? sizeof(double) : sizeof(void*);

// Copies the raw payload bytes whatever the tag, so one memcpy serves integers, doubles, pointers
// and by-reference targets alike.
void CopyPayload(VARIANT& to, const VARIANT& from) {
  std::memcpy(static_cast<void*>(&to.dblVal), &from.dblVal, kPayload);
}
}  // namespace

// The string lives outside the union and is copied as its own member; a by-reference VARIANT
// copies only the pointer and shares the target.
VARIANT::VARIANT(const VARIANT& o) : vt(o.vt), bstrVal(o.bstrVal) {
  CopyPayload(*this, o);
  if (HoldsObject(vt) && punkVal) punkVal->AddRef();
}

// The source becomes VT_EMPTY so that its later Clear or destruction releases nothing; the
// reference passes over without an AddRef.
VARIANT::VARIANT(VARIANT&& o) noexcept : vt(o.vt), bstrVal(std::move(o.bstrVal)) {
  CopyPayload(*this, o);
  o.vt = VT_EMPTY;
  o.lVal = 0;
}

VARIANT& VARIANT::operator=(const VARIANT& o) {
  if (this != &o) {
    // Copying first and then moving in takes the new reference before Clear releases the old one,
    // so assigning a VARIANT that holds the same object keeps that object alive.
    VARIANT copy(o);
    *this = std::move(copy);
  }
  return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& o) noexcept {
  if (this != &o) {
    Clear();
    vt = o.vt;
    bstrVal = std::move(o.bstrVal);
    CopyPayload(*this, o);
    o.vt = VT_EMPTY;
    o.lVal = 0;
  }
  return *this;
}

void VARIANT::Clear() {
  if (HoldsObject(vt) && punkVal) punkVal->Release();
  vt = VT_EMPTY;
  dblVal = 0;
  bstrVal.clear();
}

VARIANT VARIANT::FromLong(LONG v) {
  VARIANT r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}

VARIANT VARIANT::FromBool(bool v) {
  VARIANT r;
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

VARIANT VARIANT::FromString(std::u16string v) {
  VARIANT r;
  r.vt = VT_BSTR;
  r.bstrVal = std::move(v);
  return r;
}

VARIANT VARIANT::FromUnknown(IUnknown* p) {
  VARIANT r;
  r.vt = VT_UNKNOWN;
  r.punkVal = p;
  if (p) p->AddRef();
  return r;
}

VARIANT VARIANT::FromDispatch(IDispatch* p) {
  VARIANT r;
  r.vt = VT_DISPATCH;
  r.pdispVal = p;
  if (p) p->AddRef();
  return r;
}

// Nothing is owned: the target must outlive the VARIANT, and Clear leaves it untouched.
VARIANT VARIANT::RefTo(VARIANT* target) {
  VARIANT r;
  r.vt = VT_BYREF | VT_VARIANT;
  r.pvarVal = target;
  return r;
}

VARIANT VARIANT::RefTo(VARIANT_BOOL* target) {
  VARIANT r;
  r.vt = VT_BYREF | VT_BOOL;
  r.pboolVal = target;
  return r;
}
