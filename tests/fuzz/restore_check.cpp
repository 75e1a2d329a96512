// Restoring a file into a page without a browser window: the page model loads the page, the
// model reads the file from the prefix's annotation folder, and the marker's wrapper places it.
#include "tests/fuzz/restore_check.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "host/page/html_parser.h"
#include "host/page/page.h"
#include "host/page/serializer.h"
#include "host/text/utf.h"
#include "host/win/modal_service.h"
#include "marking/stretch_batch.h"
#include "model/my_doc.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "store/annotation_file_name.h"

namespace restore_fuzz {

using host::page::Node;

Input SplitInput(std::string_view bytes) {
  const std::size_t at = bytes.find(kSeparator);
  if (at == std::string_view::npos) return {std::string(bytes), {}};
  return {std::string(bytes.substr(0, at)), std::string(bytes.substr(at + kSeparator.size()))};
}

std::string JoinInput(const Input& input) {
  return input.page + std::string(kSeparator) + input.file;
}

std::unique_ptr<PassageWrapper> MarkerWrapper(host::page::Document&) {
  return std::make_unique<StretchBatch>();
}

namespace {

// The browser object of a frame showing the page, as restoring asks it.
class PageBrowser final : public IWebBrowser2 {
 public:
  explicit PageBrowser(ComPtr<IHTMLDocument2> document) : document_(std::move(document)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
      *ppv = static_cast<IWebBrowser2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the stack
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ComPtr<IDispatch> get_Document() override { return document_.Query<IDispatch>(); }
  std::u16string get_LocationURL() override { return AnsiToWide(kAddress); }
  std::u16string get_LocationName() override { return u""; }
  bool get_Busy() override { return false; }
  void Navigate(const std::u16string&, const VARIANT&, const VARIANT&, const VARIANT&,
                const VARIANT&) override {}
  void Refresh() override {}
  void Stop() override {}
  void ShowBrowserBar(const VARIANT&, const VARIANT&, const VARIANT&) override {}
  ComPtr<IDispatch> get_Parent() override { return nullptr; }
  void Quit() override {}

 private:
  ComPtr<IHTMLDocument2> document_;
  ULONG refs_ = 1;
};

bool IsCodeOrField(const Node* n) {
  if (n->type() == host::page::NodeType::Comment) return true;
  if (!n->IsElement() || n->ns() != host::page::Namespace::Html) return false;
  // A button's label and an object's fallback are page text like any other.
  static const std::set<std::u16string_view> kTags = {
      u"script", u"style",  u"noscript", u"textarea", u"input",
      u"select", u"option", u"iframe",   u"xmp",      u"plaintext"};
  return kTags.contains(n->tag());
}

std::u16string OpenTagOf(const Node* n) {
  std::u16string tag = u"<" + n->tag();
  for (const host::page::Attr& a : n->attrs()) tag += u" " + a.name + u"=\"" + a.value + u"\"";
  return tag + u">";
}

// An attribute value as parsing its markup leaves it: controls, noncharacters and lone
// surrogates replaced, carriage returns read as line feeds.
std::u16string AsParsed(const std::u16string& v) {
  std::u16string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (c == u'\r') {
      if (i + 1 < v.size() && v[i + 1] == u'\n') continue;
      out += u'\n';
    } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\f') || (c >= 0x7F && c <= 0x9F) ||
               (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF ||
               (high && !(i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)) ||
               (low && !(i > 0 && v[i - 1] >= 0xD800 && v[i - 1] <= 0xDBFF))) {
      out += u'\uFFFD';
    } else {
      out += c;
    }
  }
  return out;
}

// The SPANs restoring made: class and id of an annotation of the page (the class as written, or
// as the parser keeps it when the paste was parsed).
class OurSpans {
 public:
  explicit OurSpans(const myDoc& doc) {
    for (const auto& note : doc.annotations)
      if (note && note->frameAddress == AnsiToWide(kAddress)) {
        const std::u16string id = u"s" + AnsiToWide(std::to_string(note->number));
        ids_.emplace(id, note->kind);
        ids_.emplace(id, AsParsed(note->kind));
      }
  }
  bool operator()(const Node* n) const {
    if (!n->IsElement() || !n->Is(u"span")) return false;
    const std::u16string* id = n->GetAttr(u"id");
    const std::u16string* cls = n->GetAttr(u"class");
    return id && cls && ids_.contains({*id, *cls});
  }

 private:
  std::set<std::pair<std::u16string, std::u16string>> ids_;
};

Node* RootOf(Node* n) {
  while (n->parent()) n = n->parent();
  return n;
}

std::vector<std::u16string> CodeAndFields(Node* root) {
  std::vector<std::u16string> out;
  for (Node* n = root; n; n = n->NextInOrder(root))
    if (IsCodeOrField(n)) out.push_back(host::page::OuterHtml(n));
  return out;
}

std::vector<std::u16string> OtherElements(Node* root, const OurSpans& ours) {
  std::vector<std::u16string> out;
  for (Node* n = root; n; n = n->NextInOrder(root))
    if (n->IsElement() && !ours(n)) out.push_back(OpenTagOf(n));
  return out;
}

// The body the markup gives when pasted into a page of the given mode.
host::page::NodeRef ParsedBody(const std::u16string& html, bool quirks) {
  host::page::NodeRef body = Node::MakeElement(u"body");
  for (host::page::NodeRef& n : host::page::ParseFragment(html, u"body", quirks))
    body->Append(std::move(n));
  return body;
}

std::u16string Reparsed(const std::u16string& html, bool quirks) {
  return host::page::InnerHtml(ParsedBody(html, quirks).get());
}

// The elements of the document with the body's own ones taken from another body.
std::vector<std::u16string> ElementsWithBody(Node* root, Node* body, Node* other,
                                             const OurSpans& ours) {
  std::vector<std::u16string> out;
  for (Node* n = root; n;) {
    if (n != body) {
      if (n->IsElement() && !ours(n)) out.push_back(OpenTagOf(n));
      n = n->NextInOrder(root);
      continue;
    }
    out.push_back(OpenTagOf(body));
    const std::vector<std::u16string> others = OtherElements(other, ours);
    out.insert(out.end(), others.begin() + 1, others.end());  // the other body's own tag
    n = body->NextSkippingChildren(root);
  }
  return out;
}

// Where two texts part, with some of what comes before.
std::string Parting(const std::u16string& a, const std::u16string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i > 200 ? i - 200 : 0;
  return "at " + std::to_string(i) + ": " + host::text::Utf16ToUtf8(a.substr(from, 400)) +
         "\n  became: " + host::text::Utf16ToUtf8(b.substr(from, 400));
}

// Takes the SPANs out, their contents staying where they were.
void Unwrap(Node* body, const OurSpans& ours) {
  std::vector<Node*> spans;
  for (Node* n = body; n; n = n->NextInOrder(body))
    if (ours(n)) spans.push_back(n);
  for (Node* span : spans) {
    Node* parent = span->parent();
    while (Node* child = span->first()) parent->InsertBefore(child->Detach(), span);
    span->Detach();
  }
}

struct Snapshot {
  std::u16string html, text;
  std::vector<std::u16string> code, elements;
};

Snapshot Take(host::page::Document& d, const OurSpans& ours) {
  Node* body = d.body();
  return {host::page::InnerHtml(body), d.Text().text(), CodeAndFields(RootOf(body)),
          OtherElements(RootOf(body), ours)};
}

// The first entry in which two lists differ, for the report.
std::string FirstDifference(const std::vector<std::u16string>& a,
                            const std::vector<std::u16string>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  auto entry = [i](const std::vector<std::u16string>& list) {
    return i < list.size() ? host::text::Utf16ToUtf8(list[i].substr(0, 300))
                           : std::string("(none)");
  };
  return "entry " + std::to_string(i) + ": " + entry(a) + "\n  became: " + entry(b);
}

std::string CheckSpans(Node* body, const OurSpans& ours, std::size_t* placed) {
  std::set<std::u16string> ids;
  *placed = 0;
  for (Node* n = body; n; n = n->NextInOrder(body)) {
    if (!ours(n)) continue;
    if (ids.insert(*n->GetAttr(u"id")).second) ++*placed;
    for (const host::page::Attr& a : n->attrs())
      if (a.name != u"class" && a.name != u"id" && a.name != u"title")
        return "a SPAN with the attribute " + WideToAnsi(a.name);
  }
  return "";
}

}  // namespace

class RestoreWorld::AnswerOk final : public host::win::ModalAnswerer {
 public:
  std::optional<host::win::ModalReply> Answer(const host::win::ModalBox& box) override {
    return host::win::ModalReply{IDOK, box.preset};
  }
};

// Finding the annotation folder enters it; the caller's relative paths (a fuzzer's corpus and
// findings) must keep meaning what they meant.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : folder_(std::filesystem::current_path()) {}
  ~KeepCurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

RestoreWorld::RestoreWorld() : answerer_(std::make_unique<AnswerOk>()) {
  KeepCurrentFolder keep;
  host::win::SetModalAnswerer(answerer_.get());
  filePath_ = annotationFilePath(AnsiToWide(kAddress));
}

RestoreWorld::~RestoreWorld() {
  host::win::SetModalAnswerer(nullptr);
  host::win::ClearModalLog();
}

std::string RestoreWorld::Check(const Input& input, const WrapperFactory& wrapper) {
  KeepCurrentFolder keep;
  host::win::ClearModalLog();
  lastPlaced_ = 0;
  detail_.clear();
  std::ofstream(filePath_, std::ios::binary | std::ios::trunc) << input.file;
  host::page::Page page = host::page::Page::Load(input.page, AnsiToWide(kAddress));
  host::page::Document& d = page.model();
  if (!d.body()) return "";
  const std::u16string before = host::page::InnerHtml(d.body());
  const std::vector<std::u16string> beforeCode = CodeAndFields(RootOf(d.body()));
  const std::u16string beforeText = d.Text().text();

  myDoc doc(nullptr, {[] { return 46000.5; }, [] { return std::u16string(u"Fuzz"); }});
  doc.loadPage(kAddress);
  // Spans in the page that look like restored ones count as theirs on both sides.
  const OurSpans ours(doc);
  // A body whose markup does not give its tree back (a P that foster parenting put inside a P)
  // is changed by a parsed paste of that markup, as a browser's paste would change it; a paste
  // that keeps the nodes leaves it as it was. The restore is held to one or the other.
  host::page::NodeRef own = ParsedBody(before, d.quirks());
  host::page::NormalizeChildren(own.get());
  const bool roundTrips = Reparsed(before, d.quirks()) == before;
  // A FRAMESET in the body's place has no text to restore and no markup a body would take.
  const bool byOwnMarkup = !roundTrips && d.body()->Is(u"body");
  const std::u16string ownHtml = byOwnMarkup ? host::page::InnerHtml(own.get()) : before;
  const std::vector<std::u16string> beforeElements = OtherElements(RootOf(d.body()), ours);
  const std::vector<std::u16string> ownElements =
      byOwnMarkup ? ElementsWithBody(RootOf(d.body()), d.body(), own.get(), ours) : beforeElements;
  std::size_t lookAlikes = 0;
  CheckSpans(d.body(), ours, &lookAlikes);
  PageBrowser browser(page.document());
  std::unique_ptr<PassageWrapper> wrap = wrapper(d);
  try {
    restorePage(doc, AnsiToWide(kAddress), &browser, *wrap);
  } catch (const std::exception& e) {
    return std::string("restoring threw: ") + e.what();
  }
  if (!d.body()) return "the body is gone";
  const Snapshot after = Take(d, ours);
  detail_ = host::text::Utf16ToUtf8(after.html.substr(0, 2000));
  if (after.text != beforeText) return "the body's text changed";
  if (after.code != beforeCode) {
    detail_ = FirstDifference(beforeCode, after.code);
    return "a script, style, comment or form field changed";
  }
  if (after.elements != beforeElements && after.elements != ownElements) {
    detail_ = FirstDifference(beforeElements, after.elements);
    return "an element other than the SPANs changed";
  }
  if (std::string problem = CheckSpans(d.body(), ours, &lastPlaced_); !problem.empty())
    return problem;
  if (roundTrips) {
    if (const std::u16string again = Reparsed(after.html, d.quirks()); again != after.html) {
      detail_ = Parting(after.html, again);
      return "the restored body does not parse to itself";
    }
  }
  if (lookAlikes > 0) return "";
  Unwrap(d.body(), ours);
  d.Mutated();
  if (const std::u16string unwrapped = host::page::InnerHtml(d.body());
      unwrapped != before && unwrapped != ownHtml) {
    detail_ = Parting(ownHtml, unwrapped);
    return "without the SPANs the body differs";
  }
  return "";
}

}  // namespace restore_fuzz
