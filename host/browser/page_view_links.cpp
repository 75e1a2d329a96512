// Links in a page window: the address in the status bar while the pointer is over one, and
// following one that is clicked into the window or frame its target names.
#include <cmath>
#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/page_view.h"
#include "host/page/dom.h"

namespace host::browser {

namespace {

// The document's BASE element, which gives links their base address and default target.
page::Node* BaseElement(page::Node* root) {
  for (page::Node* n = root; n; n = n->NextInOrder(root))
    if (n->Is(u"base")) return n;
  return nullptr;
}

std::string LinkAddress(WebBrowser* b, page::Node* link) {
  const std::u16string* href = link->GetAttr(u"href");
  if (!href) return {};
  std::string base = b->url();
  if (page::Node* e = BaseElement(b->document()->page().model().root()))
    if (const std::u16string* h = e->GetAttr(u"href"); h && !h->empty())
      base = ResolveUrl(base, Utf8(*h));
  std::string address = ResolveUrl(base, Utf8(*href));
  return address;
}

std::u16string LinkTarget(WebBrowser* b, page::Node* link) {
  if (const std::u16string* t = link->GetAttr(u"target"); t && !t->empty()) return *t;
  if (page::Node* e = BaseElement(b->document()->page().model().root()))
    if (const std::u16string* t = e->GetAttr(u"target")) return *t;
  return {};
}

// Scripts do not run in this host, so a script address leads nowhere.
bool Followable(const std::string& address) {
  std::string scheme = address.substr(0, address.find(':'));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !address.empty() && scheme != "javascript" && scheme != "vbscript";
}

}  // namespace

bool PageView::ShowFragment(const std::u16string& fragment) {
  auto* d = doc();
  if (!d || fragment.empty()) return false;
  page::Node* root = d->doc().root();
  page::Node* target = nullptr;
  for (page::Node* n = root; n && !target; n = n->NextInOrder(root)) {
    if (!n->IsElement()) continue;
    const std::u16string* id = n->GetAttr(u"id");
    const std::u16string* name = n->Is(u"a") ? n->GetAttr(u"name") : nullptr;
    if ((id && *id == fragment) || (name && *name == fragment)) target = n;
  }
  std::size_t start = 0, end = 0;
  if (!target || !d->doc().Text().ElementSpan(target, &start, &end)) return false;
  // The line that holds the element's first character goes to the top of the window.
  for (const Piece& p : Pieces())
    if (p.pos + p.text.size() > start) {
      ScrollTo(static_cast<int>(std::lround(p.baseline - p.font.size)));
      return true;
    }
  ScrollTo(d->layout().contentHeight());
  return true;
}

page::Node* PageView::LinkAt(POINT client) {
  if (!doc()) return nullptr;
  std::size_t at = CharacterAt(client);
  if (at == std::u16string::npos) return nullptr;
  for (page::Node* n = NodeAt(at); n; n = n->parent())
    if (n->Is(u"a") && n->GetAttr(u"href")) return n;
  return nullptr;
}

void PageView::ShowLinkStatus(page::Node* link) {
  if (!window_ || link == statusLink_.get()) return;
  // What the bar said before the pointer came over a link comes back when it leaves.
  if (!statusLink_) statusBefore_ = GetWindowTextW(window_->statusBar());
  statusLink_ = page::NodeRef(link);
  window_->SetStatusText(link ? Utf16(LinkAddress(browser_.Get(), link)) : statusBefore_);
}

void PageView::ClickLink(POINT pt) {
  page::NodeRef link = std::exchange(pressedLink_, {});
  auto* d = doc();
  if (!link || !d || !window_) return;
  // A drag that selected text is no click.
  if (d->selectionActive() && d->selection().end > d->selection().start) return;
  if (LinkAt(pt) != link.get()) return;
  ComPtr<WebBrowser> from = browser_;
  ComPtr<BrowserDocument> shown = from->document();
  HWND self = hwnd_;
  FireMouse(u"click", pt, 1, 0);
  // A handler may have sent the page elsewhere already (and this window with it).
  if (!IsWindow(self) || from->document().Get() != shown.Get()) return;
  std::string address = LinkAddress(from.Get(), link.get());
  std::u16string target = LinkTarget(from.Get(), link.get());
  if (!Followable(address)) return;
  if (statusLink_) ShowLinkStatus(nullptr);
  // A place in the page shown is scrolled to, not loaded again.
  const std::size_t hash = address.find('#');
  if (hash != std::string::npos && (target.empty() || target == u"_self") &&
      address.substr(0, hash) == from->url().substr(0, from->url().find('#')) &&
      ShowFragment(Utf16(address.substr(hash + 1))))
    return;
  // The last use of this object: the navigation may close the frame this window shows.
  BrowserWindow* window = window_;
  window->RequestNavigate(from.Get(), address, 0, target, {}, {});
}

}  // namespace host::browser
