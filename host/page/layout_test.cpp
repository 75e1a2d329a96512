// Layout as the objects see it: boxes, scrolling and the screen origin.
#include <gtest/gtest.h>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

TEST(Layout, BoxesScrollAndScreen) {
  std::string html = "<body>";
  for (int i = 0; i < 200; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  html += "<p>last <span id=s9>target words</span></p>";
  Page p = Page::Load(html, u"file:///l.html");
  p.SetViewport(400, 300);
  p.SetScreenOrigin(10, 20);
  ComPtr<IHTMLElement> t = p.document3()->getElementById(u"s9");
  ComPtr<IHTMLElement2> t2 = t.Query<IHTMLElement2>();
  ComPtr<IHTMLRect> r = t2->getBoundingClientRect();
  EXPECT_GT(r->get_top(), 300);
  EXPECT_GT(r->get_right(), r->get_left());
  EXPECT_GT(r->get_bottom(), r->get_top());
  t->scrollIntoView(true);
  ComPtr<IHTMLElement2> body = p.document()->get_body().Query<IHTMLElement2>();
  EXPECT_GT(body->get_scrollTop(), 0);
  ComPtr<IHTMLRect> r2 = t2->getBoundingClientRect();
  EXPECT_EQ(r2->get_top(), r->get_top() - body->get_scrollTop());
  body->put_scrollTop(-5);
  EXPECT_EQ(body->get_scrollTop(), 0);
  body->put_scrollTop(1 << 30);
  EXPECT_EQ(body->get_scrollTop(), body->get_scrollHeight() - 300);
  ComPtr<IHTMLWindow3> w = p.document()->get_parentWindow().Query<IHTMLWindow3>();
  EXPECT_EQ(w->get_screenLeft(), 10);
  EXPECT_EQ(w->get_screenTop(), 20);
}

}  // namespace
}  // namespace host::page
