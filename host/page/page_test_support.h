// Helpers shared by the page model's tests and those driving it: corpus, fixtures, tree dumps.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/page/page.h"
#include "host/page/serializer.h"

namespace host::page::testing {

inline std::string SourceDir() {
  const char* d = std::getenv("MARGINO_TEST_SOURCE_DIR");
  return d ? d : ".";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline const std::vector<std::string>& CorpusNames() {
  static const std::vector<std::string> names = {
      "entities", "nbsp",          "comments",   "scripts",        "attr_gt", "tables",
      "br",       "nested_inline", "whitespace", "nonascii",       "pre",     "windows1252",
      "names",    "comment_gt",    "textarea",   "pre_leading_lf", "pictures"};
  return names;
}

inline std::string Corpus(const std::string& name) {
  std::string path = SourceDir() + "/host/page/testdata/" + name + ".html";
  std::string bytes = ReadFile(path);
  if (bytes.empty())
    ADD_FAILURE() << "missing corpus file " << path << " (set MARGINO_TEST_SOURCE_DIR)";
  return bytes;
}

// A structural dump, one node a line indented by depth; `leaf` writes a node
// that is not an element.
template <class Leaf>
std::u16string DumpTree(const Node* root, Leaf leaf) {
  std::u16string out;
  for (const Node* n = root->first(); n; n = n->NextInOrder(root)) {
    out += std::u16string(Depth(n), u' ');
    if (n->IsElement()) {
      out += u"<" + n->tag();
      for (const Attr& a : n->attrs()) out += u" " + a.name + u"=" + a.value;
      out += u">";
    } else {
      leaf(n, out);
    }
    out += u"\n";
  }
  return out;
}

// A structural dump that also shows how text is split into nodes; text as
// the serializer writes it.
inline std::u16string Dump(const Node* root) {
  return DumpTree(root, [](const Node* n, std::u16string& out) {
    if (n->IsText()) {
      out += u"#";
      AppendText(n, 0, n->data().size(), out);
    } else {
      out += u"!" + n->data();
    }
  });
}

// A structural dump with text as the nodes hold it, line feeds and all.
inline std::u16string RawDump(const Node* root) {
  return DumpTree(root, [](const Node* n, std::u16string& out) {
    out += n->IsText() ? u"#" : u"!";
    for (char16_t c : n->data()) out += c == u'\n' ? std::u16string(u"\\n") : std::u16string(1, c);
  });
}

struct Fixture {
  const char* name;
  std::string html;
};

// Bodies that try to break out of where their text belongs: markup hidden in
// raw text, end tags of other elements, comments and form fields holding
// brackets, elements the parser moves.
inline const std::vector<Fixture>& HostileFixtures() {
  static const std::vector<Fixture> fixtures = {
      {"noscript_escape",
       "<p>before</p><noscript>&lt;/noscript&gt;&lt;img src=x onerror=alert(1)&gt;</noscript>"
       "<p>after</p>"},
      {"noscript_elements",
       "<p>a</p><noscript><p>no <b>script</b></p><style>x{}</style>"
       "</noscript><p>b</p>"},
      {"script_near_end_tag",
       "<p>one</p><script>s = \"</scriptx>\"; if (a < b && c > d) {}\n// <!-- x\n</script>"
       "<p>two</p>"},
      {"style_brackets", "<style>p > b { x: '<' }\n</style><p>styled text</p>"},
      {"comments",
       "<p>a<!-- > -->b<!-- < -- -->c<!---->d<!-- x\ny -->e</p><?php echo 1 ?>"
       "<p>f</p>"},
      {"xmp_markup", "<p>x</p><xmp><b>not bold</b> &amp; a\nline</xmp><p>y</p>"},
      {"iframe_noembed_noframes",
       "<p>a</p><iframe>&lt;b&gt;<i>x</i></iframe><noembed><b>n</b></noembed>"
       "<noframes><p>f</p></noframes><p>b</p>"},
      {"textarea_markup", "<p>t</p><textarea>&lt;/textarea&gt;<b>x</b>\nline</textarea><p>u</p>"},
      {"title_in_body", "<p>t</p><title>&lt;/title&gt;<b></title><p>u</p>"},
      {"select_options", "<p>pick <select><option>one<option>two &lt; three</select> now</p>"},
      {"pre_and_listing", "<pre>\n\nkept</pre><listing>\nl</listing><textarea>\nta</textarea>"},
      {"foreign",
       "<p>m</p><svg><style><b>s</b></style><text>&lt;t</text></svg>"
       "<math><mi>&lt;</mi></math><p>n</p>"},
      {"table_text", "<table><tr><td>c1</td><td>c2</td></tr></table><p>after</p>"},
      // Tag names holding "<": the name written back must not read as a known element.
      {"lt_in_tag_names",
       "<p>a<b<x>b</b<x>c</p><script<y>d</script<y><Svg<z>e</Svg<z><p>f<textarea<t>g</p>"},
      {"plaintext_last", "<p>before</p><div><plaintext>raw <b>text</b></plaintext>\n</div>"},
  };
  return fixtures;
}

// A tag remover by a nesting counter on '<' and '>', for the slice contract of
// ranges (the marking's own remover, which also knows comments and raw text,
// is tested with the marking).
inline std::u16string StripTags(std::u16string s) {
  for (;;) {
    std::size_t lt = s.find(u'<');
    if (lt == std::u16string::npos) return s;
    int depth = 1;
    std::size_t i = lt + 1;
    for (; i < s.size(); ++i) {
      if (s[i] == u'<')
        ++depth;
      else if (s[i] == u'>' && depth > 0 && --depth == 0)
        break;
    }
    if (i >= s.size()) {
      s.erase(lt);
      return s;
    }
    s.erase(lt, i - lt + 1);
  }
}

inline std::u16string StripLineBreaks(std::u16string s) {
  std::u16string r;
  for (char16_t c : s)
    if (c != u'\r' && c != u'\n') r += c;
  return r;
}

// The body's own range: the whole text.
inline ComPtr<IHTMLTxtRange> BodyRange(const Page& p) {
  ComPtr<IHTMLBodyElement> body = p.document()->get_body().Query<IHTMLBodyElement>();
  return body->createTextRange();
}

// A range over text positions s..e, made through the selection as the system makes it.
inline ComPtr<IHTMLTxtRange> RangeAt(const Page& p, std::size_t s, std::size_t e) {
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ComPtr<IHTMLTxtRange> d = r->duplicate();
  p.Select(s, e);
  return p.document()->get_selection()->createRange().Query<IHTMLTxtRange>();
}

}  // namespace host::page::testing
