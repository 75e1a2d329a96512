// The document's and elements' objects: look-ups, properties, markup assignment, bad calls.
#include <gtest/gtest.h>

#include <functional>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

using testing::BodyRange;
using testing::Corpus;

TEST(Document, GetElementsByName) {
  Page p = Page::Load(Corpus("names"), u"file:///n.html");
  struct Case {
    std::u16string name;
    std::vector<std::u16string> tags;
  } cases[] = {
      {u"s1", {u"A", u"P", u"INPUT"}},
      {u"s2", {u"SPAN"}},
      {u"main", {u"DIV"}},
      {u"S1", {}},
      {u"none", {}},
  };
  for (const Case& c : cases) {
    ComPtr<IHTMLElementCollection> col = p.document3()->getElementsByName(c.name);
    std::vector<std::u16string> tags;
    ComPtr<IEnumVARIANT> en = col->get__newEnum().Query<IEnumVARIANT>();
    VARIANT v;
    ULONG got = 0;
    // Enumeration stops on any answer other than S_OK with one item. Each VARIANT is cleared to
    // drop the reference it holds.
    while (en->Next(1, &v, &got) == S_OK && got == 1) {
      ComPtr<IHTMLElement> e = ComPtr<IDispatch>(v.pdispVal).Query<IHTMLElement>();
      tags.push_back(e->get_tagName());
      v.Clear();
    }
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(col->get_length(), static_cast<LONG>(c.tags.size()));
  }
  // Identity: the same element and the same collection answer the same object.
  ComPtr<IHTMLElementCollection> a = p.document3()->getElementsByName(u"s1");
  // Asking twice for the same name gives the same collection object. The second element named s1
  // is the very object getElementById returns for s1.
  EXPECT_EQ(a.Get(), p.document3()->getElementsByName(u"s1").Get());
  EXPECT_EQ(a->item(1).Get(), p.document3()->getElementById(u"s1").Get());
  EXPECT_EQ(p.document()->get_body().Get(), p.document()->get_body().Get());
}

TEST(Element, OuterHtmlReplacesElementByContent) {
  Page p = Page::Load("<body><p>one <span id=s1 class=NOTE001> two <b>three</b></span> four</p>",
                      u"file:///o.html");
  ComPtr<IHTMLElement> e = p.document3()->getElementById(u"s1");
  std::u16string inner = e->get_innerHTML();
  ASSERT_EQ(inner, u" two <B>three</B>");
  // The leading space becomes "&nbsp" without a semicolon; the serialized result shows it as
  // "&nbsp;" followed by the rest of the span's content.
  inner.replace(0, 1, u"&nbsp");
  e->put_outerHTML(inner);
  // The SPAN is gone and its content now sits directly inside the P between "one " and " four".
  EXPECT_EQ(p.BodyHtml(), u"<P>one &nbsp;two <B>three</B> four</P>");
  EXPECT_EQ(p.document3()->getElementById(u"s1"), nullptr);
  // The detached element still answers.
  EXPECT_EQ(e->get_tagName(), u"SPAN");
  EXPECT_EQ(e->get_parentElement(), nullptr);
  // The body is one of the elements outerHTML refuses to replace.
  EXPECT_THROW(p.document()->get_body()->put_outerHTML(u"x"), ComError);
}

TEST(Element, Properties) {
  Page p = Page::Load(
      "<html><head><meta name=\"base document\" content=\"http://x/\"><title>T</title></head>"
      "<body><div id=d class=\"k\"><p>para</p></div></body></html>",
      u"file:///e.html");
  ComPtr<IHTMLElement> d = p.document3()->getElementById(u"d");
  EXPECT_EQ(d->get_className(), u"k");
  EXPECT_EQ(d->get_tagName(), u"DIV");
  EXPECT_EQ(d->get_parentElement()->get_tagName(), u"BODY");
  // Serialization upper-cases tag names and leaves simple attribute values unquoted.
  EXPECT_EQ(d->get_outerHTML(), u"<DIV id=d class=k><P>para</P></DIV>");
  d->put_innerHTML(u"<b>new</b> text");
  EXPECT_EQ(p.BodyHtml(), u"<DIV id=d class=k><B>new</B> text</DIV>");
  EXPECT_EQ(p.document()->get_title(), u"T");
  ComPtr<IHTMLElementCollection> metas = p.document3()->getElementsByTagName(u"META");
  ASSERT_EQ(metas->get_length(), 1);
  // The meta interface is available because the element's tag is meta; its name keeps the space it
  // was written with.
  ComPtr<IHTMLMetaElement> m = metas->item(0).Query<IHTMLMetaElement>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->get_name(), u"base document");
  EXPECT_EQ(m->get_content(), u"http://x/");
  EXPECT_FALSE(d.Query<IHTMLBodyElement>());
  // An index past the collection's end yields null, not an error.
  EXPECT_FALSE(metas->item(1));
}

// Bad calls raise ComError and change nothing.
TEST(Errors, BadCallsRaise) {
  Page p =
      Page::Load("<html><head><title>t</title></head><body><p>text<br></p>", u"file:///e.html");
  std::u16string before = p.BodyHtml();
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ComPtr<IHTMLElement> title =
      p.document3()->getElementsByTagName(u"title")->item(0).Query<IHTMLElement>();
  ComPtr<IHTMLElement> br =
      p.document3()->getElementsByTagName(u"br")->item(0).Query<IHTMLElement>();
  // An empty address makes a sheet; only a real address is refused below.
  ComPtr<IHTMLStyleSheet> sheet = p.document()->createStyleSheet(u"", -1);
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"setEndPoint how", [&] { r->setEndPoint(u"Bogus", r.Get()); }},
      {"setEndPoint null", [&] { r->setEndPoint(u"StartToStart", nullptr); }},
      {"compareEndPoints how", [&] { r->compareEndPoints(u"", r.Get()); }},
      {"moveToElementText null", [&] { r->moveToElementText(nullptr); }},
      {"moveToElementText outside body", [&] { r->moveToElementText(title.Get()); }},
      {"createStyleSheet address", [&] { p.document()->createStyleSheet(u"http://x/y.css", -1); }},
      {"addRule empty selector", [&] { sheet->addRule(u" ", u"color: red", -1); }},
      {"innerHTML of BR", [&] { br->put_innerHTML(u"x"); }},
      {"setAttribute no name", [&] { br->setAttribute(u"", u"x"); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.call(), ComError) << c.name;
    // Each call must fail without touching the body's markup.
    EXPECT_EQ(p.BodyHtml(), before) << c.name;
  }
  // The range outlives all the failed calls; the BR reads as "\r\n" in its text.
  EXPECT_EQ(r->get_text(), u"text\r\n");
}

TEST(OleWindow, AnswersTheHostsWindow) {
  Page p = Page::Load("<body>x", u"file:///w.html");
  ComPtr<IOleWindow> ow = p.document().Query<IOleWindow>();
  ASSERT_TRUE(ow);
  HWND h = nullptr;
  // GetWindow fails with E_FAIL until the host sets a window, then returns the same handle value
  // it was given.
  EXPECT_EQ(ow->GetWindow(&h), E_FAIL);
  p.SetWindow(HandleFromValue<HWND>(0x1234));
  EXPECT_EQ(ow->GetWindow(&h), S_OK);
  EXPECT_EQ(HandleValue(h), 0x1234u);
}

}  // namespace
}  // namespace host::page
