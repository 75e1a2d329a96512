// Navigation in a browser window: request queue, loading documents and frames, history, events.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/page_view.h"
#include "host/browser/transcript.h"
#include "host/page/dom.h"
#include "host/page/style_sheet.h"

namespace host::browser {

namespace {

bool IsWebAddress(const std::string& url) {
  auto scheme = url.substr(0, std::min(url.size(), url.find(':')));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

// A web page's LINK sheets come from the web and nowhere else; the page model reads a local
// page's own from files.
void LoadWebSheets(page::Page& pg, const std::string& address) {
  if (!IsWebAddress(address)) return;
  bool loaded = false;
  for (auto& sheet : pg.model().sheets()) {
    if (sheet->href.empty() || !sheet->rules.empty()) continue;
    std::string url = ResolveUrl(address, Utf8(sheet->href));
    if (!IsWebAddress(url)) continue;
    FetchResult r = Fetch(url);
    if (!r.ok || r.status >= 400) continue;
    page::ParseStyleSheetText(Utf16(r.bytes), sheet.get());
    loaded = true;
  }
  if (loaded) pg.model().StyleChanged();
}

// A web page's pictures come from the web through the same fetcher as its sheets, at most as
// large as a picture may be; a local page's are read by the page model from files beside it.
void FetchWebImages(page::Page& pg, const std::string& address) {
  if (!IsWebAddress(address)) return;
  pg.model().images().SetFetcher([](const std::string& pageUrl, const std::string& src,
                                    std::size_t maxBytes) -> std::optional<std::string> {
    std::string url = ResolveUrl(pageUrl, src);
    if (!IsWebAddress(url)) return std::nullopt;
    FetchResult r = Fetch(url, {}, {}, maxBytes);
    if (!r.ok || r.status >= 400) return std::nullopt;
    return std::move(r.bytes);
  });
}

std::u16string LowerW(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

std::string HtmlEscape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '<')
      r += "&lt;";
    else if (c == '>')
      r += "&gt;";
    else if (c == '&')
      r += "&amp;";
    else
      r += c;
  }
  return r;
}

// What a load shows: the page as fetched, or a page saying why it cannot be shown (finalUrl is
// then the address asked for).
FetchResult FetchForDisplay(const std::string& url, const std::string& postData,
                            const std::string& headers) {
  FetchResult r;
  if (url == "about:blank") {
    r.ok = true;
    r.finalUrl = url;
    return r;
  }
  if (url == kStartPage) {
    r.ok = true;
    r.finalUrl = url;
    r.contentType = "text/html; charset=utf-8";
    r.bytes =
        "<html><head><title>Start Page</title></head><body><h1>Margino Browser</h1>"
        "<p>Type an address into the field beside the buttons and press Enter, or open a page "
        "with <code>marginobrowser FILE</code>.</p><p>Back, Forward, Stop, Refresh and Home "
        "work as their names say; Ctrl+F finds text in the page; Ctrl+L goes to the address "
        "field.</p><p>The home page is the registry value \"Start Page\" of "
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main.</p></body></html>";
    return r;
  }
  r = Fetch(url, postData, headers);
  if (r.ok) return r;
  Report("cannot display " + url + ": " + r.error);
  r.finalUrl = url;
  r.bytes =
      "<html><head><title>Cannot display the page</title></head><body><h1>Cannot display "
      "the page</h1><p>" +
      HtmlEscape(r.error) + "</p></body></html>";
  return r;
}

// The frames and embedded objects of a new document, in document order.
struct Subframes {
  std::vector<ComPtr<WebBrowser>> frames;
  std::vector<ComPtr<IUnknown>> embeddings;
  std::vector<std::string> sources;  // each frame's address
};

Subframes CollectSubframes(BrowserWindow* window, WebBrowser* b, page::Page& pg,
                           const std::string& shown) {
  Subframes r;
  page::Node* root = pg.model().root();
  for (page::Node* n = root; n; n = n->NextInOrder(root)) {
    if (!n->IsElement()) continue;
    if (n->Is(u"frame") || n->Is(u"iframe")) {
      const std::u16string* name = n->GetAttr(u"name");
      ComPtr<WebBrowser> f(new WebBrowser(window, b, name ? *name : std::u16string()));
      r.frames.push_back(f);
      r.embeddings.push_back(ComPtr<IUnknown>(static_cast<IWebBrowser2*>(f.Get())));
      const std::u16string* src = n->GetAttr(u"src");
      r.sources.push_back(src && !src->empty() ? ResolveUrl(shown, Utf8(*src)) : "about:blank");
    } else if (n->Is(u"object") || n->Is(u"embed")) {
      r.embeddings.push_back(ComPtr<IUnknown>(new EmbeddedObject(n->tag())));
    }
  }
  return r;
}

std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// The page takes the window's size and place on the screen.
void FitToWindow(page::Page& pg, HWND h) {
  pg.SetWindow(h);
  RECT c;
  GetClientRect(h, &c);
  pg.SetViewport(std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom));
  POINT o{0, 0};
  ClientToScreen(h, &o);
  pg.SetScreenOrigin(o.x, o.y);
  InvalidateRect(h, nullptr, TRUE);
}

}  // namespace

void BrowserWindow::RequestNavigate(WebBrowser* from, const std::string& url, LONG flags,
                                    const std::u16string& target, const std::string& postData,
                                    const std::string& headers) {
  if (closed_) throw ComError(E_FAIL, "the browser window is closed");
  std::string base = from ? from->url() : std::string();
  std::string address = NormalizeAddress(url);
  if (!base.empty()) address = ResolveUrl(base, address);
  std::u16string t = LowerW(target);
  WebBrowser* b = from ? from : top_.Get();
  if (t == u"_top") {
    b = top_.Get();
  } else if (t == u"_parent") {
    if (b->parent()) b = b->parent();
  } else if (t == u"_blank" || (flags & navOpenInNewWindow)) {
    // NewWindow2 lets a sink cancel the new window.
    IDispatch* created = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT ppDisp;
    ppDisp.vt = VT_BYREF | VT_DISPATCH;
    ppDisp.ppdispVal = &created;
    FireOnTop(b, DISPID_NEWWINDOW2, {ppDisp, VARIANT::RefTo(&cancel)});
    if (created) created->Release();
    if (cancel != VARIANT_FALSE) return;
    if (auto& h = NewWindowHandler()) h(address);
    return;
  } else if (!t.empty() && t != u"_self") {
    WebBrowser* named = nullptr;
    top_->Walk([&](WebBrowser* w) {
      if (!named && LowerW(w->name()) == t) named = w;
    });
    if (named) b = named;
  }
  queue_.push_back({ComPtr<WebBrowser>(b), address, postData, headers, false, {}});
  if (!navigating_) Drain();
}

void BrowserWindow::Drain() {
  navigating_ = true;
  UpdateChrome();
  while (!queue_.empty() && !closed_) {
    Pending p = queue_.front();
    queue_.pop_front();
    stopped_ = false;
    Run(p);
  }
  navigating_ = false;
  UpdateChrome();
  if (closeRequested_ && !closed_) Close();
}

bool BrowserWindow::GoBack() {
  if (closed_ || history_.empty() || historyAt_ == 0) return false;
  --historyAt_;
  Travel(history_[historyAt_]);
  return true;
}

// The top page is loaded again only when another is shown; then each frame showing another
// page than the step's is navigated back to it, outer frames first.
void BrowserWindow::Travel(const Visit& v) {
  if (top_->url() != v.top) queue_.push_back({top_, v.top, {}, {}, true, {}});
  queue_.push_back({nullptr, {}, {}, {}, true, v.frames});
  if (!navigating_) Drain();
}

BrowserWindow::FrameAddresses BrowserWindow::FramesShown() const {
  FrameAddresses out;
  std::vector<std::pair<WebBrowser*, FramePath>> todo{{top_.Get(), {}}};
  while (!todo.empty()) {
    auto [b, path] = todo.back();
    todo.pop_back();
    if (!path.empty()) out.emplace_back(path, b->url());
    auto frames = b->frames();
    for (std::size_t i = frames.size(); i-- > 0;) {
      FramePath inner = path;
      inner.push_back(i);
      todo.emplace_back(frames[i].Get(), std::move(inner));
    }
  }
  return out;
}

WebBrowser* BrowserWindow::FrameAt(const FramePath& path) const {
  WebBrowser* b = top_.Get();
  for (std::size_t i : path) {
    auto frames = b->frames();
    if (i >= frames.size()) return nullptr;
    b = frames[i].Get();
  }
  return b;
}

void BrowserWindow::RestoreFrames(const FrameAddresses& frames) {
  for (auto& [path, url] : frames) {
    if (stopped_ || closed_) return;
    WebBrowser* f = FrameAt(path);
    if (f && f->url() != url) Run({ComPtr<WebBrowser>(f), url, {}, {}, true, {}});
  }
}

// A new top page is a new step, unless it is the one shown (a reload); so is a frame's new
// page, as on the platform, where Back then brings the frame's previous page back.
void BrowserWindow::Remember(WebBrowser* navigated) {
  Visit now{top_->url(), FramesShown()};
  if (navigated == top_.Get()) {
    if (!history_.empty() && history_[historyAt_].top == now.top) return;
  } else if (history_.empty() ||
             (history_[historyAt_].top == now.top && history_[historyAt_].frames == now.frames)) {
    return;
  }
  if (!history_.empty()) history_.resize(historyAt_ + 1);
  history_.push_back(std::move(now));
  historyAt_ = history_.size() - 1;
}

void BrowserWindow::StopLoading() {
  if (!navigating_) return;
  stopped_ = true;
  top_->Walk([](WebBrowser* w) { w->SetBusy(false); });
}

void BrowserWindow::FireOnTop(WebBrowser* about, DISPID id, std::vector<VARIANT> args) {
  ComPtr<WebBrowser> keep(about);
  ComPtr<WebBrowser> top = top_;
  if (about != top.Get() && about->events().HasSinks()) about->events().Fire(id, args);
  top->events().Fire(id, std::move(args));
}

void BrowserWindow::NavigateComplete(WebBrowser* b) {
  VARIANT url = VARIANT::FromString(b->get_LocationURL());
  FireOnTop(b, DISPID_NAVIGATECOMPLETE2,
            {VARIANT::FromDispatch(static_cast<IWebBrowser2*>(b)), VARIANT::RefTo(&url)});
}

void BrowserWindow::DocumentComplete(WebBrowser* b) {
  VARIANT url = VARIANT::FromString(b->get_LocationURL());
  FireOnTop(b, DISPID_DOCUMENTCOMPLETE,
            {VARIANT::FromDispatch(static_cast<IWebBrowser2*>(b)), VARIANT::RefTo(&url)});
}

void BrowserWindow::FireUnload(WebBrowser* b) {
  ComPtr<BrowserDocument> doc = b->document();
  if (doc) doc->page().FireEvent({.type = u"unload"});
  auto frames = b->frames();
  for (auto& f : frames) FireUnload(f.Get());
}

void BrowserWindow::Run(const Pending& p) {
  if (!p.browser) return RestoreFrames(p.frames);
  WebBrowser* b = p.browser.Get();
  if (b->window() != this) return;  // a frame that went away meanwhile
  b->Walk([](WebBrowser* w) { w->SetBusy(true); });
  top_->SetBusy(true);
  SetStatusText(u"Opening page " + Utf16(p.url) + u"...");
  FireUnload(b);
  if (!LoadInto(b, p.url, p.postData, p.headers) || stopped_) {
    top_->Walk([](WebBrowser* w) { w->SetBusy(false); });
    return;
  }
  if (!p.fromHistory) Remember(b);
  FireOnTop(top_.Get(), DISPID_DOWNLOADCOMPLETE, {});
  if (stopped_) return;
  CompleteTree(b);
  if (b != top_.Get() && !stopped_) top_->SetBusy(false);
  SetStatusText(u"Done");
}

// Frames complete before the document that holds them.
void BrowserWindow::CompleteTree(WebBrowser* b) {
  auto frames = b->frames();
  for (auto& f : frames) {
    if (stopped_ || closed_) return;
    CompleteTree(f.Get());
  }
  if (stopped_ || closed_) return;
  b->SetBusy(false);
  DocumentComplete(b);
}

bool BrowserWindow::LoadInto(WebBrowser* b, const std::string& url, const std::string& postData,
                             const std::string& headers) {
  FetchResult r = FetchForDisplay(url, postData, headers);
  const std::string& shown = r.finalUrl;
  page::Page pg = page::Page::Load(r.bytes, Utf16(shown), r.contentType);
  if (r.ok) LoadWebSheets(pg, shown);
  FetchWebImages(pg, shown);
  ComPtr<BrowserDocument> doc(new BrowserDocument(pg));
  Subframes sub = CollectSubframes(this, b, pg, shown);
  DestroyFrameWindows(b);
  b->SetDocument(doc, sub.frames, sub.embeddings);
  b->SetUrl(shown);
  if (HWND h = b->pageWindow()) FitToWindow(pg, h);
  // An address with a fragment shows the place it names.
  if (std::size_t hash = shown.find('#'); hash != std::string::npos)
    if (PageView* v = ViewOf(b)) v->ShowFragment(Utf16(shown.substr(hash + 1)));
  if (b == top_.Get()) {
    std::u16string title = doc->get_title();
    SetWindowTextW(frame_, (title.empty() ? Utf16(shown) : title) + u" - Margino Browser");
  }
  LayoutFrames(b);
  NavigateComplete(b);
  return LoadSubframes(b, sub.frames, sub.sources);
}

bool BrowserWindow::LoadSubframes(WebBrowser* b, const std::vector<ComPtr<WebBrowser>>& frames,
                                  const std::vector<std::string>& sources) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (stopped_ || closed_ || b->window() != this) return !closed_;
    WebBrowser* f = frames[i].Get();
    if (f->window() != this) continue;  // the document was replaced meanwhile
    f->SetBusy(true);
    LoadInto(f, MayLoadFrame(f, sources[i]) ? sources[i] : "about:blank", {}, {});
    if (auto fd = f->document()) {
      if (HWND h = f->pageWindow()) fd->page().SetWindow(h);
    }
  }
  return true;
}

// As browsers do: a page that holds the frame, however far up, is not loaded into it again (a page
// framing itself would nest without end), nor is anything below kMaxFrameDepth levels or beyond
// kMaxFrames frames a window (two frames a level over a chain of pages grow without end too).
bool BrowserWindow::MayLoadFrame(WebBrowser* frame, const std::string& address) const {
  if (address == "about:blank") return true;
  std::string page = WithoutFragment(address);
  int depth = 0;
  for (WebBrowser* up = frame->parent(); up; up = up->parent()) {
    if (WithoutFragment(up->url()) == page) return false;
    if (++depth > kMaxFrameDepth) return false;
  }
  int loaded = 0;
  top_->Walk([&](WebBrowser* w) {
    if (w != top_.Get() && !w->url().empty() && w->url() != "about:blank") ++loaded;
  });
  return loaded < kMaxFrames;
}

WebBrowser* BrowserWindow::FindByUrl(const std::string& url) const {
  WebBrowser* found = nullptr;
  top_->Walk([&](WebBrowser* w) {
    if (!found && w->url() == url) found = w;
  });
  return found;
}

void BrowserWindow::SetStatusText(const std::u16string& text) {
  if (IsWindow(status_)) SetWindowTextW(status_, text);
}

}  // namespace host::browser
