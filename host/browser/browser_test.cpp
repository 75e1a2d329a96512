// Browser objects, activation, addresses, events and http navigation against a loopback server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "host/browser/bar_frame.h"
#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/page_view.h"
#include "host/com/activation.h"
#include "host/win/window_testing.h"
#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

namespace host::browser {
namespace {

// The class id served by the library that BROWSER_TEST_HELPER names; the first Activation test
// registers it by hand against a missing file.
constexpr CLSID kHelper = MakeGuid("{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B20}");

// ---- Addresses ---------------------------------------------------------------

TEST(Address, ResolvesReferencesAgainstABase) {
  struct Case {
    const char *base, *ref, *want;
  } cases[] = {
      {"http://h/a/b.html", "c.html", "http://h/a/c.html"},
      {"http://h/a/b.html", "../c.html?x=1#f", "http://h/c.html?x=1#f"},
      {"http://h/a/b.html", "/top.html", "http://h/top.html"},
      {"http://h/a/b.html?q", "#frag", "http://h/a/b.html?q#frag"},
      {"http://h/a/b.html", "//other/x", "http://other/x"},
      {"http://h/a/b.html", "https://s/y", "https://s/y"},
      {"http://h", "page.html", "http://h/page.html"},
      {"file:///d/pages/frames.html", "left.html", "file:///d/pages/left.html"},
      {"file:///d/pages/frames.html", "./sub/../right.html?part=2#n",
       "file:///d/pages/right.html?part=2#n"},
      {"file:///d/a.html", "../../../x.html", "file:///x.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveUrl(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

// FilePathOfUrl decodes %20, drops query and fragment, and accepts the localhost host; other hosts
// and non-file schemes give an empty string.
TEST(Address, FilePathsAndFileAddresses) {
  EXPECT_EQ(NormalizeAddress("/tmp/a b.html"), "file:///tmp/a b.html");
  EXPECT_EQ(NormalizeAddress("http://h/x"), "http://h/x");
  EXPECT_EQ(FilePathOfUrl("file:///tmp/a%20b.html?q#f"), "/tmp/a b.html");
  EXPECT_EQ(FilePathOfUrl("file://localhost/tmp/x"), "/tmp/x");
  EXPECT_EQ(FilePathOfUrl("file://server/share/x"), "");
  EXPECT_EQ(FilePathOfUrl("http://h/x"), "");
  // A file that cannot be read fails the fetch, and its path is named in the error.
  FetchResult r = Fetch("file:///nonexistent/page.html");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("/nonexistent/page.html"), std::string::npos);
}

// ---- Events --------------------------------------------------------------------

// Records what the browser calls with: event numbers and the arguments as the sink sees them.
class RecordingSink final : public IDispatch {
 public:
  // Nothing is deleted at zero; tests read refs returning to 0 as proof that every holder has
  // released the sink.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the stack
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // Each call adds one line with the event number. For two-argument events the line also says
  // whether the browser is the top one, gives the URL, and says whether that browser was busy at
  // that moment.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    std::string line = std::to_string(id);
    if (p && p->cArgs == 2) {
      // Positional arguments arrive in reverse order: the browser last.
      const VARIANT& disp = p->rgvarg[1];
      const VARIANT& url = p->rgvarg[0];
      ComPtr<IWebBrowser2> b;
      if (disp.vt == VT_DISPATCH && disp.pdispVal)
        disp.pdispVal->QueryInterface(IWebBrowser2::kIID, b.ReleaseAndGetVoidAddress());
      // b is compared with top by pointer, so any other browser, such as a frame's, reads as
      // frame.
      line += b.Get() == top ? " top" : " frame";
      if (url.vt == (VT_BYREF | VT_VARIANT) && url.pvarVal && url.pvarVal->vt == VT_BSTR)
        line += " " + Utf8(url.pvarVal->bstrVal);
      if (b) line += b->get_Busy() ? " busy" : " idle";
    }
    // The line is recorded before onEvent runs, so onEvent sees its own event as events.back().
    events.push_back(line);
    if (onEvent) onEvent(id, p);
    return S_OK;
  }
  std::atomic<ULONG> refs{0};
  IWebBrowser2* top = nullptr;
  std::vector<std::string> events;
  std::function<void(DISPID, DISPPARAMS*)> onEvent;
  ComPtr<IUnknown> keep;  // what a document sink holds: its browser
};

TEST(EventConnection, AdviseFireUnadvise) {
  // The expected lines hold the DISPIDs of the two fired events, 104 and 253.
  ComPtr<EventConnection> c(new EventConnection);
  RecordingSink a, b;
  DWORD ca = c->Advise(&a);
  DWORD cb = c->Advise(&b);
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);
  // A sink that leaves during the call does not keep the next one from its event.
  a.onEvent = [&](DISPID, DISPPARAMS*) { c->Unadvise(ca); };
  c->Fire(DISPID_DOWNLOADCOMPLETE, {});
  c->Fire(DISPID_ONQUIT, {});
  EXPECT_EQ(a.events, (std::vector<std::string>{"104"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"104", "253"}));
  // Unadvising the same cookie a second time throws ComError with CONNECT_E_NOCONNECTION.
  try {
    c->Unadvise(ca);
    FAIL() << "a second Unadvise must fail";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Code(), CONNECT_E_NOCONNECTION);
  }
  c->Unadvise(cb);
  // Zero refs after both sinks are unadvised show that the connection holds no reference past
  // Unadvise.
  EXPECT_EQ(a.refs, 0u);
  EXPECT_EQ(b.refs, 0u);
}

// ---- Activation ------------------------------------------------------------------

TEST(Activation, ErrorsNameTheCause) {
  support::testing::ScopedPrefix prefix;
  std::string error;
  ComPtr<IUnknown> obj;
  // An unregistered class gives REGDB_E_CLASSNOTREG and an error text that says so.
  EXPECT_EQ(
      host::com::CreateInstance(kHelper, IID_IUnknown, obj.ReleaseAndGetVoidAddress(), &error),
      REGDB_E_CLASSNOTREG);
  EXPECT_NE(error.find("not registered"), std::string::npos);
  HKEY k = nullptr;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(kHelper) + "\\InprocServer32",
                     KEY_ALL_ACCESS, &k),
      ERROR_SUCCESS);
  // The class is then registered against a library file that does not exist; this gives
  // CO_E_DLLNOTFOUND, names the file and leaves obj empty.
  RegSetValueEx(k, "", REG_SZ, prefix.path() + "/missing.so");
  RegCloseKey(k);
  EXPECT_EQ(
      host::com::CreateInstance(kHelper, IID_IUnknown, obj.ReleaseAndGetVoidAddress(), &error),
      CO_E_DLLNOTFOUND);
  EXPECT_NE(error.find("missing.so"), std::string::npos);
  EXPECT_FALSE(obj);
  EXPECT_EQ(host::com::RegisterServer(prefix.path() + "/missing.so", false, &error),
            CO_E_DLLNOTFOUND);
}

TEST(Activation, LibraryLoadedOnceAndUnloadedWhenItSaysSo) {
  support::testing::ScopedPrefix prefix;
  // Registering the helper library makes kHelper creatable; the test unregisters it at the end.
  ASSERT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, false), S_OK);
  ComPtr<IObjectWithSite> a, b;
  ASSERT_EQ(CoCreateInstance(kHelper, nullptr, CLSCTX_INPROC_SERVER, IObjectWithSite::kIID,
                             a.ReleaseAndGetVoidAddress()),
            S_OK);
  ASSERT_EQ(host::com::CreateInstance(kHelper, IObjectWithSite::kIID, b.ReleaseAndGetVoidAddress()),
            S_OK);
  // The two creation paths give distinct objects, yet they share one loaded copy of the library.
  EXPECT_NE(a.Get(), b.Get());
  auto loaded = host::com::LoadedLibraries();
  EXPECT_EQ(std::count_if(loaded.begin(), loaded.end(),
                          [](const std::string& p) {
                            return p.find("browser_test_helper") != std::string::npos;
                          }),
            1);
  a = nullptr;
  // FreeUnusedLibraries returns how many libraries it unloaded: none while b lives, one after b is
  // gone.
  EXPECT_EQ(host::com::FreeUnusedLibraries(), 0) << "an object is still alive";
  b = nullptr;
  EXPECT_EQ(host::com::FreeUnusedLibraries(), 1);
  EXPECT_TRUE(host::com::LoadedLibraries().empty());
  EXPECT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, true), S_OK);
  host::com::FreeUnusedLibraries();
}

// ---- Hit testing -----------------------------------------------------------------------

// Drags with the mouse, as a person does, from one screen point to another.
void DragOnScreen(POINT a, POINT b) {
  // Messages are pumped after each step, so the view gets the press, a midpoint move, the end move
  // and the release as separate messages. A drag from (100, 50) to (200, 70) passes through (150,
  // 60).
  host::win::MoveMouseTo(a.x, a.y);
  host::win::PumpMessages();
  host::win::MouseButton(WM_LBUTTONDOWN, true);
  host::win::PumpMessages();
  host::win::MoveMouseTo((a.x + b.x) / 2, (a.y + b.y) / 2);
  host::win::PumpMessages();
  host::win::MoveMouseTo(b.x, b.y);
  host::win::PumpMessages();
  host::win::MouseButton(WM_LBUTTONDOWN, false);
  host::win::PumpMessages();
}

class Dragging : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test pages come from the source tree named by MARGINO_TEST_SOURCE_DIR.
    std::string pages = std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/";
    VARIANT none;
    w_.top()->Navigate(Utf16("file://" + pages + "sentences.html"), none, none, none, none);
    host::win::PumpMessages();
    view_ = w_.ViewOf(w_.top());
    ASSERT_TRUE(view_);
  }
  void TearDown() override { w_.Close(); }
  std::u16string Text() const { return w_.top()->document()->page().BodyText(); }
  std::size_t Find(const std::u16string& s) const {
    // On a miss the EXPECT fails and npos goes back to the caller.
    std::size_t at = Text().find(s);
    EXPECT_NE(at, std::u16string::npos) << Utf8(s);
    return at;
  }
  // The caret before the first character of s, or after its last.
  POINT Leading(const std::u16string& s) {
    POINT p{};
    // false asks for the caret before the character at the offset; true, as Trailing uses it, asks
    // for the caret after the character before the offset.
    EXPECT_TRUE(view_->ScreenCaretOf(Find(s), false, &p)) << Utf8(s);
    return p;
  }
  POINT Trailing(const std::u16string& s) {
    POINT p{};
    EXPECT_TRUE(view_->ScreenCaretOf(Find(s) + s.size(), true, &p)) << Utf8(s);
    return p;
  }
  std::u16string Selected() const {
    auto& d = w_.top()->document()->page().object();
    // Selection offsets index the same BodyText that Text returns; (none) marks that no selection
    // is active.
    if (!d.selectionActive()) return u"(none)";
    return Text().substr(d.selection().start, d.selection().end - d.selection().start);
  }
  // The page window's right edge on the screen.
  LONG RightEdge() const {
    RECT r{};
    GetWindowRect(w_.top()->pageWindow(), &r);
    // Three pixels inside the page window's right edge; the wrap test uses it as a point beyond a
    // line's end.
    return r.right - 3;
  }

  support::testing::ScopedPrefix prefix_;
  BrowserWindow w_;
  PageView* view_ = nullptr;
};

// Each case drags from one edge to another and checks the selected text; punctuation that touches
// a word is selected with it.
TEST_F(Dragging, FromALeadingEdgeToATrailingEdgeSelectsThoseCharacters) {
  // A point at the caret before a text's first character or after its last, moved dx pixels
  // off it; a point in a blank goes to the nearer word.
  struct Edge {
    const char16_t* text;
    bool after;
    int dx;
  };
  struct Case {
    const char* name;
    Edge from, to;
    const char16_t* want;
  } cases[] = {
      {"a sentence's end with its full stop", {u"here.", false, 0}, {u"here.", true, 0}, u"here."},
      {"a word after a blank", {u"there.", false, 0}, {u"there.", true, 0}, u"there."},
      {"a sentence from its first word", {u"Look", false, 0}, {u"here.", true, 0}, u"Look here."},
      {"a word with its comma", {u"word,", false, 0}, {u"word,", true, 0}, u"word,"},
      {"a paragraph's last word", {u"fence", false, 0}, {u"fence", true, 0}, u"fence"},
      {"a paragraph's first word", {u"This", false, 0}, {u"This", true, 0}, u"This"},
      {"a paragraph's last sentence",
       {u"and the end.", false, 0},
       {u"and the end.", true, 0},
       u"and the end."},
      {"from the blank, nearer the word", {u"there.", false, -1}, {u"there.", true, 0}, u"there."},
      {"to the blank, nearer the full stop", {u"here.", false, 0}, {u"here.", true, 1}, u"here."},
      {"backwards", {u"there.", true, 1}, {u"Then", false, -1}, u"Then over there."},
      {"to beyond a paragraph's end", {u"lonely", false, 0}, {u"fence", true, 60}, u"lonely fence"},
      {"from before a paragraph's start",
       {u"This", false, -6},
       {u"paragraph", true, 0},
       u"This paragraph"},
  };
  for (const auto& c : cases) {
    // at turns an edge into a screen point: the caret before or after the text, moved dx pixels
    // along x, where a negative dx moves left.
    auto at = [&](const Edge& e) {
      POINT p = e.after ? Trailing(e.text) : Leading(e.text);
      p.x += e.dx;
      return p;
    };
    DragOnScreen(at(c.from), at(c.to));
    EXPECT_EQ(Utf8(Selected()), Utf8(c.want)) << c.name;
  }
}

TEST_F(Dragging, AcrossAndBeyondWrappedLines) {
  // The first word that wraps: its caret is on a lower line than the word before it.
  const std::u16string text = Text();
  std::size_t start = Find(u"A long paragraph");
  std::size_t prev = start, wrapped = std::u16string::npos;
  POINT last{};
  ASSERT_TRUE(view_->ScreenCaretOf(start, false, &last));
  // Walks the paragraph's blanks up to its first carriage return. The first word whose leading
  // caret lies lower than the previous word's is the wrapped one, and prev then holds the start of
  // the first line's last word.
  for (std::size_t i = start; i < text.size() && text[i] != u'\r'; ++i) {
    if (text[i] != u' ') continue;
    POINT p{};
    ASSERT_TRUE(view_->ScreenCaretOf(i + 1, false, &p));
    if (p.y > last.y) {
      wrapped = i + 1;
      break;
    }
    prev = i + 1;
    last = p;
  }
  // A paragraph that fits on one line leaves wrapped at npos and stops the test here.
  ASSERT_NE(wrapped, std::u16string::npos) << "the paragraph does not wrap";
  std::size_t end = text.find(u' ', wrapped);
  // lastWord runs from prev to the blank before wrapped, and nextWord from wrapped to the next
  // blank.
  std::u16string lastWord = text.substr(prev, wrapped - 1 - prev);
  std::u16string nextWord = text.substr(wrapped, end - wrapped);
  POINT a{}, lineEnd{}, b{}, nextStart{};
  ASSERT_TRUE(view_->ScreenCaretOf(prev, false, &a));
  ASSERT_TRUE(view_->ScreenCaretOf(wrapped - 1, true, &lineEnd));
  ASSERT_TRUE(view_->ScreenCaretOf(end, true, &b));
  ASSERT_TRUE(view_->ScreenCaretOf(wrapped, false, &nextStart));
  // The blank where the line wraps belongs to neither edge.
  EXPECT_EQ(lineEnd.y, a.y);
  EXPECT_GT(nextStart.y, a.y);

  // All drags start at the last word's start or beyond the line's end. A drag across the wrap
  // takes the blank too, a drag to the line's end or beyond it stops at the last word, and a drag
  // from beyond the end starts with the blank.
  DragOnScreen(a, b);
  EXPECT_EQ(Utf8(Selected()), Utf8(lastWord + u" " + nextWord)) << "across the wrap";
  DragOnScreen(a, lineEnd);
  EXPECT_EQ(Utf8(Selected()), Utf8(lastWord)) << "to the line's last character";
  DragOnScreen(a, POINT{RightEdge(), a.y});
  EXPECT_EQ(Utf8(Selected()), Utf8(lastWord)) << "beyond the line's end";
  DragOnScreen(POINT{RightEdge(), a.y}, b);
  EXPECT_EQ(Utf8(Selected()), Utf8(u" " + nextWord)) << "from beyond the line's end";
  DragOnScreen(nextStart, b);
  EXPECT_EQ(Utf8(Selected()), Utf8(nextWord)) << "from the next line's start";
}

// A drag that comes back to its starting point before the release leaves no selection, even though
// the text was selected on the way.
TEST_F(Dragging, BackAtTheStartNothingIsSelected) {
  POINT a = Leading(u"there."), b = Trailing(u"there.");
  host::win::MoveMouseTo(a.x, a.y);
  host::win::PumpMessages();
  host::win::MouseButton(WM_LBUTTONDOWN, true);
  host::win::PumpMessages();
  host::win::MoveMouseTo(b.x, b.y);
  host::win::PumpMessages();
  EXPECT_EQ(Utf8(Selected()), "there.");
  host::win::MoveMouseTo(a.x, a.y);
  host::win::PumpMessages();
  host::win::MouseButton(WM_LBUTTONDOWN, false);
  host::win::PumpMessages();
  EXPECT_EQ(Utf8(Selected()), "(none)");
}

TEST_F(Dragging, MouseEventsGoToTheElementOfTheCharacterUnderThePoint) {
  RecordingSink sink;
  std::vector<std::string> targets;
  // Each mouseup records the tag of its event's source element, or (none) when the event object or
  // its source is missing.
  sink.onEvent = [&](DISPID, DISPPARAMS* p) {
    ComPtr<IHTMLEventObj> e;
    if (p && p->cArgs > 0 && p->rgvarg[0].vt == VT_DISPATCH && p->rgvarg[0].pdispVal)
      p->rgvarg[0].pdispVal->QueryInterface(IHTMLEventObj::kIID, e.ReleaseAndGetVoidAddress());
    auto src = e ? e->get_srcElement() : nullptr;
    targets.push_back(src ? Utf8(src->get_tagName()) : "(none)");
  };
  auto doc = w_.top()->get_Document().Query<IHTMLDocument3>();
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->attachEvent(u"onmouseup", &sink));
  // A point on a character's far half is nearer the caret after it, yet on that character.
  struct Case {
    const char* name;
    bool after;
    int dx;
    const char* want;
  } cases[] = {
      {"the first character's near half", false, 1, "B"},
      {"the last character's far half", true, -1, "B"},
      {"the blank before", false, -2, "P"},
      {"the blank after", true, 2, "P"},
  };
  // Points sit 1 or 2 pixels off the caret before or after bold. Inside the word the B element is
  // hit, and outside it the paragraph P, whichever caret is nearer.
  for (const auto& c : cases) {
    POINT p = c.after ? Trailing(u"bold") : Leading(u"bold");
    targets.clear();
    host::win::ClickAt(p.x + c.dx, p.y);
    host::win::PumpMessages();
    EXPECT_EQ(targets, std::vector<std::string>{c.want}) << c.name;
  }
  doc->detachEvent(u"onmouseup", &sink);
}

// ---- Navigation over http ------------------------------------------------------------

// A bounded http server on 127.0.0.1 with an ephemeral port; serves a few fixed answers.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Port 0 lets the system pick a free port, which getsockname reads back; accepting runs on the
    // server's own thread.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  // shutdown makes the blocked accept fail, so Serve returns and join does not wait for another
  // client.
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy taken under the lock, because Serve appends from its own thread.
  std::vector<std::string> requests() {
    std::lock_guard l(m_);
    return requests_;
  }
  // What /linked answers; set before the server is asked.
  void SetLinkedPage(std::string html) { linkedPage_ = std::move(html); }

 private:
  void Serve() {
    // At most this many connections: a runaway client cannot keep the test alive.
    for (int n = 0; n < 32 && !stop_; ++n) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[4096];
      // Reads until the blank line that ends the headers, or until the client closes.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t k = recv(c, buf, sizeof buf, 0);
        if (k <= 0) break;
        req.append(buf, static_cast<std::size_t>(k));
      }
      auto cl = req.find("Content-Length: ");
      if (cl != std::string::npos) {
        // 16 is the length of Content-Length: and its space, and have counts the body bytes
        // already read past the header end. For the 7-byte body a=1&b=2, reading stops once have
        // reaches 7.
        std::size_t want = std::stoul(req.substr(cl + 16));
        std::size_t have = req.size() - (req.find("\r\n\r\n") + 4);
        while (have < want) {
          ssize_t k = recv(c, buf, sizeof buf, 0);
          if (k <= 0) break;
          req.append(buf, static_cast<std::size_t>(k));
          have += static_cast<std::size_t>(k);
        }
      }
      {
        std::lock_guard l(m_);
        requests_.push_back(req);
      }
      // The path is the text between the first and second spaces of the request line, and a query
      // stays part of it, so /page?from=moved falls to the default page.
      std::string path = req.substr(req.find(' ') + 1);
      path = path.substr(0, path.find(' '));
      std::string resp;
      // The Location carries no fragment, yet the navigation test expects #part on the final
      // address.
      if (path == "/moved") {
        resp = "HTTP/1.1 302 Found\r\nLocation: /page?from=moved\r\nContent-Length: 0\r\n\r\n";
      } else if (path == "/unsized") {
        // No length said beforehand: only counting what arrives can bound it.
        resp = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nConnection: close\r\n\r\n" +
               std::string(64 << 10, 'x');
      } else {
        // "caf\xE9" in Windows-1252: the charset header decides how it reads.
        std::string body =
            "<html><head><title>Loopback</title></head><body><p>caf\xE9 on the loopback</p>"
            "<iframe src=\"/inner\"></iframe></body></html>";
        std::string type = "text/html; charset=windows-1252";
        // Any path not named here, /page and /pictures/missing.gif among them, gets the default
        // page with its iframe of /inner.
        if (path == "/inner") body = "<html><body><p>inner frame</p></body></html>";
        if (path == "/linked") body = linkedPage_;
        if (path == "/style.css") {
          body = "p { color: #0000FF }";
          type = "text/css";
        }
        if (path == "/pictures/blue.gif") {
          std::ifstream f(
              std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/pictures/blue.gif",
              std::ios::binary);
          body.assign(std::istreambuf_iterator<char>(f), {});
          type = "image/gif";
        }
        resp = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
      }
      // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
      // process.
      send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
      close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> requests_;
  std::string linkedPage_;
};

TEST(Navigation, HttpRedirectCharsetFramesAndEventsInOrder) {
  support::testing::ScopedPrefix prefix;
  LoopbackServer server;
  BrowserWindow w;
  RecordingSink sink;
  sink.top = w.top();
  // The sink is advised on the top browser's DWebBrowserEvents2 point; the frame's events reach it
  // there too and are marked frame.
  DWORD cookie = w.top()->FindConnectionPoint(DIID_DWebBrowserEvents2)->Advise(&sink);
  VARIANT none, post = VARIANT::FromString(u"a=1&b=2"),
                headers = VARIANT::FromString(u"X-Test: yes\r\n");
  // A POST with an extra header to /moved#part. The 302 sends the browser to /page?from=moved, and
  // the final address keeps #part.
  w.top()->Navigate(Utf16(server.base() + "/moved#part"), none, none, post, headers);
  std::string page = server.base() + "/page?from=moved#part";
  EXPECT_EQ(Utf8(w.top()->get_LocationURL()), page);
  EXPECT_FALSE(w.top()->get_Busy());
  // 252 is NavigateComplete2, 259 DocumentComplete and 104 DownloadComplete. Both navigations
  // complete while busy, the download completes once, and then the frame's document completes
  // before the top's, both idle.
  std::vector<std::string> want = {
      "252 top " + page + " busy",
      "252 frame " + server.base() + "/inner busy",
      "104",
      "259 frame " + server.base() + "/inner idle",
      "259 top " + page + " idle",
  };
  EXPECT_EQ(sink.events, want);
  auto doc = w.top()->document();
  ASSERT_TRUE(doc);
  // é read as U+00E9 shows that the windows-1252 charset from the header was applied.
  EXPECT_NE(doc->page().BodyText().find(u"caf\u00E9 on the loopback"), std::u16string::npos);
  auto reqs = server.requests();
  ASSERT_GE(reqs.size(), 1u);
  // The first request to reach the server is the POST itself, with its header and body.
  EXPECT_EQ(reqs[0].rfind("POST /moved ", 0), 0u);
  EXPECT_NE(reqs[0].find("X-Test: yes"), std::string::npos);
  EXPECT_NE(reqs[0].find("a=1&b=2"), std::string::npos);
  w.top()->FindConnectionPoint(DIID_DWebBrowserEvents2)->Unadvise(cookie);
  w.Close();
}

TEST(Navigation, AWebPageLoadsItsSheetsFromTheWebOnly) {
  support::testing::ScopedPrefix prefix;
  // A local sheet that the page links in two ways: as a file address and as a bare path.
  std::string local = prefix.path() + "/local.css";
  {
    std::ofstream css(local);
    css << "p { color: #FF0000 }";
  }
  LoopbackServer server;
  server.SetLinkedPage(
      "<html><head><link rel=stylesheet href=\"/style.css\">"
      "<link rel=stylesheet href=\"file://" +
      local +
      "\">"
      "<link rel=stylesheet href=\"" +
      local + "\"></head><body><p>x</p></body></html>");
  BrowserWindow w;
  VARIANT none;
  w.top()->Navigate(Utf16(server.base() + "/linked"), none, none, none, none);
  auto doc = w.top()->get_Document().Query<IHTMLDocument2>();
  ASSERT_TRUE(doc);
  // All three links yield a sheet, but only the one served over http has rules. The file address
  // is not read, and the bare path resolves against the http page to a server path that answers
  // with the default HTML.
  auto sheets = doc->get_styleSheets();
  ASSERT_EQ(sheets->get_length(), 3);
  std::vector<std::u16string> got;
  for (LONG i = 0; i < 3; ++i) {
    auto rules = sheets->item(i).Query<IHTMLStyleSheet>()->get_rules();
    got.push_back(rules->get_length() ? rules->item(0)->get_style()->get_cssText() : u"(empty)");
  }
  EXPECT_EQ(got, (std::vector<std::u16string>{u"color: #0000FF", u"(empty)", u"(empty)"}));
  w.Close();
}

// A web page's pictures come through the browser's fetcher from the web, never from local files.
TEST(Navigation, AWebPageLoadsItsPicturesFromTheWebOnly) {
  support::testing::ScopedPrefix prefix;
  LoopbackServer server;
  server.SetLinkedPage("<html><body><img src=\"pictures/blue.gif\"></body></html>");
  BrowserWindow w;
  VARIANT none;
  w.top()->Navigate(Utf16(server.base() + "/linked"), none, none, none, none);
  ASSERT_TRUE(w.top()->document());
  // Images are keyed by the src as written in the page; the 32 by 20 size comes from decoding the
  // blue.gif that the server sent.
  page::ImageStore& images = w.top()->document()->page().model().images();
  const page::DecodedImage* blue = images.Get("pictures/blue.gif");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->width, 32);
  EXPECT_EQ(blue->height, 20);
  std::string local =
      std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/pictures/red.png";
  // The local red.png is found under neither of its forms.
  EXPECT_FALSE(images.Get("file://" + local));
  EXPECT_FALSE(images.Get(local));
  EXPECT_FALSE(images.Get("pictures/missing.gif"));  // served as a page, not a picture
  w.Close();
}

TEST(Navigation, AFetchStopsAtItsBoundWhateverTheServerSays) {
  LoopbackServer server;
  // The unsized answer has 65536 bytes. A bound of 1000 fails and keeps no more than the bound,
  // while a bound equal to the size succeeds with every byte, so the bound itself is allowed.
  FetchResult small = Fetch(server.base() + "/unsized", {}, {}, 1000);
  EXPECT_FALSE(small.ok);
  EXPECT_LE(small.bytes.size(), 1000u);
  FetchResult whole = Fetch(server.base() + "/unsized", {}, {}, 64 << 10);
  EXPECT_TRUE(whole.ok) << whole.error;
  EXPECT_EQ(whole.bytes.size(), std::size_t{64} << 10);
}

TEST(Navigation, TopTargetFromAFrameAndNavigationDuringALoad) {
  support::testing::ScopedPrefix prefix;
  std::string pages = std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/";
  BrowserWindow w;
  RecordingSink sink;
  sink.top = w.top();
  w.top()->FindConnectionPoint(DIID_DWebBrowserEvents2)->Advise(&sink);
  bool once = false;
  // A sink that sends the browser on while the first page completes: the
  // second navigation runs after the first has finished its events.
  sink.onEvent = [&](DISPID id, DISPPARAMS*) {
    // Fires once, on the top's DocumentComplete for frames.html with both frames present;
    // events.back() is this event because Invoke records the line before calling onEvent.
    if (id == DISPID_DOCUMENTCOMPLETE && !once && w.top()->frames().size() == 2 &&
        sink.events.back().find("top") != std::string::npos) {
      once = true;
      VARIANT none, top = VARIANT::FromString(u"_TOP");
      // The first frame asks for the relative simple.html with target _TOP, so the top browser
      // loads it from the frames page's directory.
      w.top()->frames()[0]->Navigate(u"simple.html", none, top, none, none);
      sink.events.push_back("requested");
    }
  };
  VARIANT none;
  w.top()->Navigate(Utf16("file://" + pages + "frames.html"), none, none, none, none);
  EXPECT_EQ(Utf8(w.top()->get_LocationURL()), "file://" + pages + "simple.html");
  auto at = std::find(sink.events.begin(), sink.events.end(), "requested");
  ASSERT_NE(at, sink.events.end());
  // The top's NavigateComplete2 for simple.html is the first event after the request, its
  // DocumentComplete is the last event, and the old frames are gone.
  EXPECT_EQ(*(at + 1), "252 top file://" + pages + "simple.html busy");
  EXPECT_EQ(sink.events.back(), "259 top file://" + pages + "simple.html idle");
  EXPECT_TRUE(w.top()->frames().empty());
  w.Close();
}

TEST(Navigation, StopEndsTheLoad) {
  support::testing::ScopedPrefix prefix;
  std::string pages = std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/";
  BrowserWindow w;
  RecordingSink sink;
  sink.top = w.top();
  w.top()->FindConnectionPoint(DIID_DWebBrowserEvents2)->Advise(&sink);
  sink.onEvent = [&](DISPID id, DISPPARAMS*) {
    // The first recorded event is the top's NavigateComplete2; after Stop there it stays the only
    // one.
    if (id == DISPID_NAVIGATECOMPLETE2 && sink.events.size() == 1) w.top()->Stop();
  };
  VARIANT none;
  w.top()->Navigate(Utf16("file://" + pages + "frames.html"), none, none, none, none);
  EXPECT_EQ(sink.events.size(), 1u) << "no frame loads and no completion after Stop";
  EXPECT_FALSE(w.top()->get_Busy());
  w.Close();
}

TEST(Navigation, DocumentsLetGoOfTheirHandlersWhenTheyGo) {
  support::testing::ScopedPrefix prefix;
  std::string pages = std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/";
  BrowserWindow w;
  VARIANT none;
  w.top()->Navigate(Utf16("file://" + pages + "frames.html"), none, none, none, none);
  ASSERT_EQ(w.top()->frames().size(), 2u);
  // frame keeps the first frame's browser, so its document and window can be reached before the
  // top navigates away.
  ComPtr<WebBrowser> frame = w.top()->frames()[0];
  auto doc = frame->get_Document().Query<IHTMLDocument2>();
  ASSERT_TRUE(doc);
  auto window = doc->get_parentWindow();
  // The window leads back to the very document the browser hands out.
  EXPECT_EQ(window->get_document().Get(), doc.Get());
  // Handlers that hold their browser, as a document sink does, and never detach.
  RecordingSink onDocument, onWindow, onTop;
  // Each sink holds a browser, as a document sink would, so a document that kept its handlers
  // would keep that browser alive with them.
  onDocument.keep = ComPtr<IUnknown>(static_cast<IWebBrowser2*>(frame.Get()));
  onWindow.keep = onDocument.keep;
  onTop.keep = ComPtr<IUnknown>(static_cast<IWebBrowser2*>(w.top()));
  EXPECT_TRUE(doc.Query<IHTMLDocument3>()->attachEvent(u"onkeypress", &onDocument));
  EXPECT_TRUE(window.Query<IHTMLWindow3>()->attachEvent(u"onunload", &onWindow));
  auto topDoc = w.top()->get_Document().Query<IHTMLDocument3>();
  EXPECT_TRUE(topDoc->attachEvent(u"onmouseup", &onTop));
  // The test drops its own references first, so only the documents' handler lists can still hold
  // the sinks.
  topDoc = nullptr;
  window = nullptr;
  doc = nullptr;
  frame = nullptr;
  // The frame's document goes with the page that held it, after its unload.
  w.top()->Navigate(Utf16("file://" + pages + "simple.html"), none, none, none, none);
  // The frame's unload reaches onWindow once, and then every handler of the old documents is
  // released.
  EXPECT_EQ(onWindow.events.size(), 1u);
  EXPECT_EQ(onDocument.refs, 0u);
  EXPECT_EQ(onWindow.refs, 0u);
  EXPECT_EQ(onTop.refs, 0u);
  // The top document goes when the window closes.
  auto last = w.top()->get_Document().Query<IHTMLDocument3>();
  EXPECT_TRUE(last->attachEvent(u"onkeypress", &onTop));
  last = nullptr;
  // A handler on the current top document stays held until Close.
  EXPECT_GT(onTop.refs, 0u);
  w.Close();
  EXPECT_EQ(onTop.refs, 0u);
  // The browser references held by the sinks are let go before the sinks leave the stack.
  onDocument.keep = onWindow.keep = onTop.keep = nullptr;
}

}  // namespace
}  // namespace host::browser

// The bar service of the web-browser object: a registered explorer bar shown
// beside the page as wide as its BarSize says, hidden again; a bad BarSize
// gives the default width.
TEST(ExplorerBars, ShowBrowserBarSizesTheBarFromBarSize) {
  // Each case writes BarSize under the band's key and opens a fresh window, so the width is read
  // anew; the last two cases expect the default 150.
  support::testing::ScopedPrefix prefix;
  ASSERT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, false), S_OK);
  const std::u16string band = u"{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B22}";
  const std::string key =
      std::string(kExplorerBarsKey) + "\\{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B22}";
  struct Case {
    const char* name;
    std::string barSize;
    LONG width;
  };
  const Case cases[] = {
      {"as registered", std::string("\xC8\0\0\0\0\0\0\0", 8), 200},
      {"three hundred", std::string("\x2C\x01\0\0\0\0\0\0", 8), 300},
      {"too short a value", std::string("\x2C\x01", 2), 150},
      {"no width", std::string(8, '\0'), 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, KEY_WRITE, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "BarSize", REG_BINARY, c.barSize), ERROR_SUCCESS);
    RegCloseKey(k);
    host::browser::BrowserWindow w;
    IWebBrowser2* browser = w.top();
    // ShowBrowserBar takes the band's class id as a string, then true to show the bar or false to
    // hide it.
    browser->ShowBrowserBar(VARIANT::FromString(band), VARIANT::FromBool(true), VARIANT());
    ASSERT_TRUE(IsWindowVisible(w.barArea()));
    RECT r;
    GetWindowRect(w.barArea(), &r);
    // The bar area's width is the one the case's BarSize gives.
    EXPECT_EQ(r.right - r.left, c.width);
    browser->ShowBrowserBar(VARIANT::FromString(band), VARIANT::FromBool(false), VARIANT());
    EXPECT_FALSE(IsWindowVisible(w.barArea()));
    EXPECT_FALSE(w.barShown());
    w.Close();
  }
  host::browser::BrowserWindow w;
  try {
    // A string that is no class id throws ComError with E_INVALIDARG instead of showing a bar.
    w.top()->ShowBrowserBar(VARIANT::FromString(u"not a class"), VARIANT::FromBool(true),
                            VARIANT());
    ADD_FAILURE() << "a bad class identifier is refused";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Code(), E_INVALIDARG);
  }
  w.Close();
  // Unregistering the helper library leaves no registration behind for later tests.
  EXPECT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, true), S_OK);
  host::com::FreeUnusedLibraries();
}

// The bar's frame, as the platform draws it: the band's title in a caption
// strip, the band's window below it, and a close button that closes the bar
// when it is let go over it.
TEST(ExplorerBars, TheCaptionStripShowsTheTitleAndItsButtonClosesTheBar) {
  support::testing::ScopedPrefix prefix;
  ASSERT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, false), S_OK);
  const std::u16string band = u"{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B22}";
  host::browser::BrowserWindow w;
  w.top()->ShowBrowserBar(VARIANT::FromString(band), VARIANT::FromBool(true), VARIANT());
  ASSERT_TRUE(w.barShown());
  // The band's title is the text of both the caption and the band's window.
  EXPECT_EQ(GetWindowText(w.barArea()), "Test Bar");
  HWND bandWindow = GetWindow(w.barArea(), GW_CHILD);
  ASSERT_TRUE(bandWindow);
  EXPECT_EQ(GetWindowText(bandWindow), "Test Bar");
  RECT area, inside;
  GetWindowRect(w.barArea(), &area);
  GetWindowRect(bandWindow, &inside);
  // The band window starts kBarCaptionHeight below the area's top and fills the rest, as BandRect
  // places it.
  EXPECT_EQ(inside.top - area.top, host::browser::kBarCaptionHeight);
  EXPECT_EQ(inside.bottom, area.bottom);
  EXPECT_EQ(inside.right - inside.left, area.right - area.left);

  // onBox is 3 pixels inside the box's top-left corner; beside is 10 pixels left of the box at the
  // same height.
  const RECT box = host::browser::BarCloseBox(area.right - area.left);
  const LPARAM onBox = MAKELPARAM(box.left + 3, box.top + 3);
  const LPARAM beside = MAKELPARAM(box.left - 10, box.top + 3);
  // Let go beside the button: nothing happens.
  SendMessage(w.barArea(), WM_LBUTTONDOWN, MK_LBUTTON, onBox);
  SendMessage(w.barArea(), WM_LBUTTONUP, 0, beside);
  EXPECT_TRUE(w.barShown());
  // A press beside it and a release over it: nothing either.
  SendMessage(w.barArea(), WM_LBUTTONDOWN, MK_LBUTTON, beside);
  SendMessage(w.barArea(), WM_LBUTTONUP, 0, onBox);
  EXPECT_TRUE(w.barShown());
  // A press and a release both on the box close the bar and hide its area.
  SendMessage(w.barArea(), WM_LBUTTONDOWN, MK_LBUTTON, onBox);
  SendMessage(w.barArea(), WM_LBUTTONUP, 0, onBox);
  EXPECT_FALSE(w.barShown());
  EXPECT_FALSE(IsWindowVisible(w.barArea()));
  w.Close();
  EXPECT_EQ(host::com::RegisterServer(BROWSER_TEST_HELPER, true), S_OK);
  host::com::FreeUnusedLibraries();
}
