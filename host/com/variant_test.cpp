/*
 * Tests that VARIANT and ComPtr keep reference counts exact. Counted starts with the one reference
 * the test holds and never deletes itself, so each expected count is that one plus the references
 * held by the values under test.
 */
#include <gtest/gtest.h>

#include "platform/com.h"

namespace {

// Counts references so that copies and clears can be checked.
class Counted : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, so the stack object can still be checked after every holder is gone.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(Variant, CopiesCountReferencesAndClearReleases) {
  Counted obj;
  {
    VARIANT a = VARIANT::FromUnknown(&obj);
    EXPECT_EQ(obj.refs, 2u);
    VARIANT b = a;
    EXPECT_EQ(obj.refs, 3u);
    // A move transfers the reference: the count stays at 3 and b is left empty.
    VARIANT c = std::move(b);
    EXPECT_EQ(obj.refs, 3u);
    EXPECT_EQ(b.vt, VT_EMPTY);
    // Assigning a long releases c's reference, so 3 becomes 2 and only a's remains.
    c = VARIANT::FromLong(7);
    EXPECT_EQ(obj.refs, 2u);
    EXPECT_EQ(c.lVal, 7);
  }
  EXPECT_EQ(obj.refs, 1u);
}

TEST(Variant, TextAndByReferenceValues) {
  VARIANT s = VARIANT::FromString(u"abc");
  VARIANT t = s;
  EXPECT_EQ(t.vt, VT_BSTR);
  EXPECT_EQ(t.bstrVal, u"abc");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT r = VARIANT::RefTo(&cancel);
  *r.pboolVal = VARIANT_TRUE;
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(r.vt, VT_BYREF | VT_BOOL);
}

TEST(ComPtr, HoldsExactlyOneReference) {
  Counted obj;
  {
    ComPtr<IUnknown> p(&obj);
    EXPECT_EQ(obj.refs, 2u);
    ComPtr<IUnknown> q = p;
    EXPECT_EQ(obj.refs, 3u);
    q = nullptr;
    EXPECT_EQ(obj.refs, 2u);
    ComPtr<IDispatch> d;
    // Counted answers no interface, so As fails and leaves d empty.
    EXPECT_EQ(p.As(&d), E_NOINTERFACE);
    EXPECT_FALSE(d);
  }
  EXPECT_EQ(obj.refs, 1u);
}

}  // namespace
