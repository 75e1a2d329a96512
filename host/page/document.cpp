// Mutations of the page and how live ranges follow them.
#include "host/page/document.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "host/page/charset.h"
#include "host/page/fast_paste.h"
#include "host/page/html_parser.h"
#include "host/page/html_tags.h"
#include "host/page/serializer.h"
#include "platform/window.h"

namespace host::page {

Document::Document(std::string_view bytes, std::u16string url, std::string_view contentType)
    : url_(std::move(url)), images_(std::make_unique<ImageStore>(Utf16ToUtf8(url_))) {
  Charset cs = DetectCharset(bytes, contentType);
  charset_ = CharsetName(cs);
  root_ = ParseDocument(DecodeToUtf8(bytes, cs), &quirks_);
  CollectSheets();
}

Document::~Document() = default;

Node* Document::html() const {
  for (Node* c = root_->first(); c; c = c->next())
    if (c->Is(u"html")) return c;
  return nullptr;
}

Node* Document::head() const {
  Node* h = html();
  for (Node* c = h ? h->first() : nullptr; c; c = c->next())
    if (c->Is(u"head")) return c;
  return nullptr;
}

Node* Document::body() const {
  Node* h = html();
  if (!h) return root_.get();
  for (Node* c = h->first(); c; c = c->next())
    if (c->Is(u"body") || c->Is(u"frameset")) return c;
  return h;
}

const TextModel& Document::Text() {
  if (!text_ || textVersion_ != version_) {
    text_.emplace(body());
    textVersion_ = version_;
    // While the body is empty (between clearing it and pasting it back) the
    // ranges keep their places in the text they came from.
    if (rangesText_ && !(text_->size() == 0 && !rangesText_->empty())) {
      AdjustRanges(*rangesText_, text_->text());
      rangesText_.reset();
    }
  }
  return *text_;
}

const MarkupIndex& Document::BodyMarkup() {
  if (!bodyMarkup_ || bodyMarkupVersion_ != version_ || bodyMarkup_->root() != body()) {
    bodyMarkup_.emplace(body());
    bodyMarkupVersion_ = version_;
  }
  return *bodyMarkup_;
}

std::u16string Document::BodyInnerHtml() { return BodyMarkup().html(); }

std::optional<std::u16string> Document::BodyMarkupBefore(DomPoint end) {
  return BodyMarkup().Before(end);
}

void Document::Unregister(LiveRange* r) {
  auto it = std::find(ranges_.begin(), ranges_.end(), r);
  if (it != ranges_.end()) ranges_.erase(it);
}

// Keeps: live ranges — pasteHTML, put_text and innerHTML/outerHTML assignment all come through
// here, and the ranges and the selection move with the text on its next build.
void Document::Mutated() {
  // The ranges' positions stay meaningful in the text they were placed in
  // until the new text is known.
  if (text_ && textVersion_ == version_ && !rangesText_) rangesText_ = text_->SharedText();
  ++version_;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Positions before the changed stretch stay, positions after it shift by the
// change in length, positions inside it move to its edges.
void Document::AdjustRanges(const std::u16string& a, const std::u16string& b) {
  std::size_t prefix = 0, n = std::min(a.size(), b.size());
  while (prefix < n && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < n - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
  std::size_t oldEnd = a.size() - suffix, newEnd = b.size() - suffix;
  auto map = [&](std::size_t p, bool isEnd) {
    if (p <= prefix) return p;
    if (p >= oldEnd) return p - oldEnd + newEnd;
    return isEnd ? newEnd : prefix;
  };
  for (LiveRange* r : ranges_) {
    r->start = map(r->start, false);
    r->end = map(r->end, true);
  }
  ClampRanges(b.size());
}

void Document::ClampRanges(std::size_t size) {
  for (LiveRange* r : ranges_) {
    r->start = std::min(r->start, size);
    r->end = std::min(r->end, size);
    if (r->end < r->start) r->end = r->start;
  }
}

Document::Boundary Document::ToBoundary(DomPoint p, bool split) {
  if (!p.node->IsText()) return {p.node, p.node->ChildAt(p.offset)};
  Node* t = p.node;
  if (p.offset == 0) return {t->parent(), t};
  if (p.offset >= t->data().size()) return {t->parent(), t->next()};
  if (!split) return {nullptr, nullptr};
  NodeRef tail = Node::MakeText(t->data().substr(p.offset));
  t->data().resize(p.offset);
  Node* tailRaw = tail.get();
  t->parent()->InsertBefore(std::move(tail), t->next());
  return {t->parent(), tailRaw};
}

std::vector<NodeRef> Document::DeleteBetween(Boundary a, Boundary b, Boundary* after,
                                             bool* oneParent) {
  std::vector<NodeRef> removed;
  *oneParent = true;
  Node* keepBefore = a.before ? a.before->prev() : a.parent->last();
  Node* p = a.parent;
  Node* c = a.before;
  while (!(p == b.parent && c == b.before)) {
    if (!c) {
      if (!p->parent()) break;
      c = p->next();
      p = p->parent();
      continue;
    }
    if (c->IsInclusiveAncestorOf(b.parent)) {
      p = c;
      c = c->first();
      continue;
    }
    Node* next = c->next();
    if (p != a.parent) *oneParent = false;
    removed.push_back(c->Detach());
    c = next;
  }
  *after = {a.parent, keepBefore ? keepBefore->next() : a.parent->first()};
  return removed;
}

DomPoint Document::StartOf(const LiveRange& r) {
  const TextModel& tm = Text();
  if (r.fromRootStart && r.start == 0) return {tm.root(), 0};
  return tm.StartPoint(r.start);
}

DomPoint Document::EndOf(const LiveRange& r) {
  const TextModel& tm = Text();
  if (r.toRootEnd && r.end >= tm.size()) return {tm.root(), tm.root()->ChildCount()};
  return r.end <= r.start ? StartOf(r) : tm.EndPoint(r.end);
}

void Document::Replace(const LiveRange& range, const std::u16string_view* html,
                       std::u16string_view text) {
  const TextModel& tm = Text();
  LiveRange r = range;
  if (r.start > r.end) std::swap(r.start, r.end);
  r.end = std::min(r.end, tm.size());
  r.start = std::min(r.start, r.end);
  const std::size_t start = r.start, end = r.end;
  DomPoint sp = StartOf(r);
  DomPoint ep = EndOf(r);
  Node* top = body();
  if (!top->IsInclusiveAncestorOf(sp.node) || !top->IsInclusiveAncestorOf(ep.node)) return;
  // Emptying the whole body splits no text node, so its model stays true of
  // the removed nodes, should they come back.
  bool wholeBody = !html && text.empty() && start == 0 && end == tm.size() && end > 0 &&
                   !rangesText_ && sp.node == top && ep.node == top;

  std::optional<MarkupIndex> markup;
  if (wholeBody && bodyMarkup_ && bodyMarkupVersion_ == version_ && bodyMarkup_->root() == top)
    markup = std::move(bodyMarkup_);
  bodyMarkup_.reset();
  std::vector<NodeRef> removed;
  bool oneParent = true;
  Boundary at = Cut(sp, ep, &removed, &oneParent);
  std::optional<TextModel> model;
  PasteEdits edits;
  std::vector<NodeRef> fresh = html ? PasteNodes(*html, at, &edits, &model) : TextNodes(text);
  stash_ = Stash{};
  for (NodeRef& n : fresh) at.parent->InsertBefore(std::move(n), at.before);
  // Merged or dropped text would leave the kept model and markup naming the wrong nodes.
  if (NormalizeChildren(at.parent)) {
    model.reset();
    edits.markup.clear();
  }
  Mutated();
  FollowPaste(model, edits);
  KeepMarkup(edits, at.parent);
  if (!html && text.empty() && !removed.empty() && oneParent)
    StashRemoved(std::move(removed), at, wholeBody, std::move(markup));
}

// Removes what lies between the points; answers where the new nodes go.
Document::Boundary Document::Cut(DomPoint sp, DomPoint ep, std::vector<NodeRef>* removed,
                                 bool* oneParent) {
  if (sp == ep) return ToBoundary(sp, true);
  Boundary at;
  Boundary eb = ToBoundary(ep, true);
  Boundary sb = ToBoundary(sp, true);
  *removed = DeleteBetween(sb, eb, &at, oneParent);
  return at;
}

// The pasted nodes: the stashed ones with tags applied where the paste is their own markup
// with SPANs added at the same place, else a parse.
std::vector<NodeRef> Document::PasteNodes(std::u16string_view html, Boundary at, PasteEdits* edits,
                                          std::optional<TextModel>* model) {
  std::vector<NodeRef> fresh;
  bool fast = false;
  bool samePlace =
      stash_.parent.get() == at.parent &&
      (stash_.prev ? stash_.prev->parent() == at.parent && stash_.prev->next() == at.before
                   : at.parent->first() == at.before);
  if (!stash_.nodes.empty() && stash_.version == version_ && samePlace) {
    NodeRef holder =
        Node::MakeElement(std::u16string(at.parent->IsElement() ? at.parent->tag() : u"body"));
    for (NodeRef& n : stash_.nodes) holder->Append(std::move(n));
    stash_.nodes.clear();
    const MarkupIndex* known = stash_.markup ? &*stash_.markup : nullptr;
    if (ApplyInsertedTags(holder.get(), at.parent, html, edits, known)) {
      fast = true;
      while (Node* c = holder->first()) fresh.push_back(c->Detach());
      if (edits->followable) *model = std::move(stash_.model);
      if (!edits->markup.empty()) pasted_ = std::move(stash_.markup);
    }
  }
  if (!fast) fresh = ParseFragment(html, u"body", quirks_);
  ++(fast ? pasteStats_.fast : pasteStats_.parsed);
  if (fast) pasteStats_.passedOver += edits->passedOver;
  return fresh;
}

// Line breaks become BR elements, as typed text would.
std::vector<NodeRef> Document::TextNodes(std::u16string_view text) {
  std::vector<NodeRef> fresh;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool eol = i == text.size() || text[i] == u'\n' || text[i] == u'\r';
    if (!eol) continue;
    if (i > from) fresh.push_back(Node::MakeText(std::u16string(text.substr(from, i - from))));
    if (i < text.size()) {
      fresh.push_back(Node::MakeElement(u"br"));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    from = i + 1;
  }
  return fresh;
}

// Keeps the stashed model where it can follow the paste's edits, instead of a new walk.
void Document::FollowPaste(std::optional<TextModel>& model, const PasteEdits& edits) {
  if (!model || !model->FollowWraps(edits.wraps, edits.rewritten)) return;
  model->Reclaim();
  ++pasteStats_.followed;
  text_ = std::move(model);
  textVersion_ = version_;
  // The text is the one the ranges were placed in.
  if (rangesText_) {
    ClampRanges(text_->size());
    rangesText_.reset();
  }
}

// The body's markup after a paste that added SPANs to the whole body: made from the markup the
// body had, writing again only what the paste changed.
void Document::KeepMarkup(const PasteEdits& edits, Node* parent) {
  std::optional<MarkupIndex> was = std::move(pasted_);
  pasted_.reset();
  if (!was || edits.markup.empty() || was->root() != parent || parent != body()) return;
  bodyMarkup_ = was->AfterEdits(edits.markup);
  bodyMarkupVersion_ = version_;
  if (bodyMarkup_) ++pasteStats_.markupKept;
}

void Document::StashRemoved(std::vector<NodeRef> removed, Boundary at, bool wholeBody,
                            std::optional<MarkupIndex> markup) {
  stash_.nodes = std::move(removed);
  stash_.parent = NodeRef(at.parent);
  stash_.prev = NodeRef(at.before ? at.before->prev() : at.parent->last());
  stash_.version = version_;
  stash_.markup = std::move(markup);
  if (wholeBody && text_) {
    stash_.model.emplace(std::move(*text_));
    text_.reset();
  }
}

void Document::PasteHtml(const LiveRange& r, std::u16string_view html) { Replace(r, &html, {}); }

void Document::PutText(const LiveRange& r, std::u16string_view text) { Replace(r, nullptr, text); }

void Document::SetInnerHtml(Node* e, std::u16string_view html) {
  if (e->ns() == Namespace::Html && IsVoidTag(e->tag())) return;
  std::vector<NodeRef> fresh = ParseFragment(html, e->tag(), quirks_);
  while (Node* c = e->first()) c->Detach();
  for (NodeRef& n : fresh) e->Append(std::move(n));
  NormalizeChildren(e);
  stash_ = Stash{};
  Mutated();
}

void Document::SetOuterHtml(Node* e, std::u16string_view html) {
  Node* p = e->parent();
  if (!p || p->type() == NodeType::Document) return;
  std::vector<NodeRef> fresh = ParseFragment(html, p->IsElement() ? p->tag() : u"body", quirks_);
  Node* after = e->next();
  NodeRef old = e->Detach();
  for (NodeRef& n : fresh) p->InsertBefore(std::move(n), after);
  NormalizeChildren(p);
  stash_ = Stash{};
  Mutated();
}

void Document::CollectSheets() {
  for (Node* n = root_.get(); n; n = n->NextInOrder(root_.get())) {
    if (!n->IsElement() || n->ns() != Namespace::Html) continue;
    if (n->tag() == u"style") {
      auto sheet = std::make_shared<StyleSheet>();
      if (auto* t = n->GetAttr(u"title")) sheet->title = *t;
      std::u16string css;
      for (Node* c = n->first(); c; c = c->next())
        if (c->IsText()) css += c->data();
      ParseStyleSheetText(css, sheet.get());
      sheets_.push_back(sheet);
    } else if (n->tag() == u"link") {
      const std::u16string* rel = n->GetAttr(u"rel");
      const std::u16string* href = n->GetAttr(u"href");
      if (!rel || !href) continue;
      std::u16string r;
      for (char16_t c : *rel) r += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
      if (r.find(u"stylesheet") == std::u16string::npos) continue;
      auto sheet = std::make_shared<StyleSheet>();
      sheet->href = *href;
      if (auto* t = n->GetAttr(u"title")) sheet->title = *t;
      // Only local files load here, for a local page; the browser brings http(s) for its own.
      std::string path = LinkedSheetFile(Utf16ToUtf8(url_), Utf16ToUtf8(*href));
      if (!path.empty()) {
        std::ifstream f(path, std::ios::binary);
        if (f) {
          std::stringstream ss;
          ss << f.rdbuf();
          ParseStyleSheetText(Utf8ToUtf16(ss.str()), sheet.get());
        }
      }
      sheets_.push_back(sheet);
    }
  }
}

}  // namespace host::page
