// Event handlers attached to the document and the window, fired and let go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

// Release never deletes, so the recorder can live on the stack. refs starts at 1 for that owner,
// letting the test see whether the page gave back every reference it took.
class Recorder final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IDispatch ? this : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // The event object arrives as the first argument. The line is: type, the source's id if there
    // is one, the button as a digit, the alt and ctrl flags, then the key as '@' plus keyCode (25
    // gives 'Y').
    ComPtr<IHTMLEventObj> ev = ComPtr<IDispatch>(p->rgvarg[0].pdispVal).Query<IHTMLEventObj>();
    std::u16string line = ev->get_type();
    if (ComPtr<IHTMLElement> src = ev->get_srcElement()) line += u" " + src->get_id();
    line += u" b" + std::u16string(1, static_cast<char16_t>(u'0' + ev->get_button()));
    if (ev->get_altKey()) line += u" alt";
    if (ev->get_ctrlKey()) line += u" ctrl";
    if (ev->get_keyCode())
      line += u" key" + std::u16string(1, static_cast<char16_t>(u'@' + ev->get_keyCode()));
    log.push_back(line);
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<std::u16string> log;
};

TEST(Events, AttachFireDetach) {
  Recorder a, b;
  {
    Page p = Page::Load("<body><p id=x>x</p>", u"file:///e.html");
    ComPtr<IHTMLWindow3> w = p.document()->get_parentWindow().Query<IHTMLWindow3>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(p.document3()->attachEvent(u"onmouseup", &a));
    EXPECT_TRUE(p.document3()->attachEvent(u"onmouseup", &b));
    EXPECT_TRUE(p.document3()->attachEvent(u"onkeypress", &a));
    EXPECT_TRUE(w->attachEvent(u"onscroll", &a));
    Node* x = p.model().body()->first();
    // The same mouseup reaches a and b, each in its own log.
    p.FireEvent({.type = u"mouseup", .target = x, .button = 1, .alt = true});
    p.FireEvent({.type = u"keypress", .target = x, .ctrl = true, .keyCode = 25});
    // No target here, so the line carries no id: "scroll b0".
    p.FireEvent({.type = u"scroll"});
    p.document3()->detachEvent(u"onmouseup", &a);
    // With a detached from mouseup, this second mouseup reaches only b.
    p.FireEvent({.type = u"mouseup", .target = x, .button = 2});
    w->detachEvent(u"onscroll", &a);
    // After the window handler is detached, this scroll is logged by nobody.
    p.FireEvent({.type = u"scroll"});
    EXPECT_THAT(a.log, ::testing::ElementsAre(u"mouseup x b1 alt", u"keypress x b0 ctrl keyY",
                                              u"scroll b0"));
    EXPECT_THAT(b.log, ::testing::ElementsAre(u"mouseup x b1 alt", u"mouseup x b2"));
    // A null handler is refused with ComError.
    EXPECT_THROW(p.document3()->attachEvent(u"onclick", nullptr), ComError);
  }
  // The page let go of every handler it held.
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(b.refs, 1u);
}

}  // namespace
}  // namespace host::page
