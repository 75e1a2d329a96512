// Procedure stubs, SendIfWindow, HookToolbarOwner and the channel through two hooks.
#include "bar/barutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Fixture windows -----------------------------------------------------------

// A toolbar stand-in that knows one message: TB_SETPARENT.
struct FakeToolbar {
  // The window the toolbar currently reports to; TB_SETPARENT replaces it.
  HWND notify = nullptr;
  static LRESULT Proc(void* self, HWND, UINT msg, WPARAM wParam, LPARAM) {
    auto* t = static_cast<FakeToolbar*>(self);
    // Like the real control, TB_SETPARENT answers the previous notification window, which
    // ToolbarOwner relies on; every other message answers 0.
    if (msg != TB_SETPARENT) return 0;
    HWND old = t->notify;
    t->notify = HandleFromValue<HWND>(wParam);
    return static_cast<LRESULT>(HandleValue(old));
  }
};

// The browser's own procedure of the owner window: records what reaches it.
std::vector<std::string>* gTrace = nullptr;
LRESULT BrowserOwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Every channel message is at least MSG_BAR_SHOWN, including the larger annotation messages, so
  // this records them all.
  if (msg >= MSG_BAR_SHOWN && gTrace) gTrace->push_back("browser:" + std::to_string(msg));
  // Only the window titled "owner" records its destruction, so the frame and other windows of this
  // class add nothing to the trace.
  if (msg == WM_DESTROY && gTrace && GetWindowText(h) == "owner")
    gTrace->push_back("browser:destroy");
  return DefWindowProc(h, msg, w, l);
}

// A client as the marker and the bar implement it: three saved values and a
// hook procedure that acts, passes on, and unhooks on WM_DESTROY.
class Client : public ISubclassClient {
 public:
  Client(std::string name, std::vector<std::string>* trace)
      : name_(std::move(name)), trace_(trace) {}
  // Answers no interface at all, matching ISubclassClient, which has no interface identifier.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the clients' lifetime is governed by the test, not by references.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  WNDPROC GetOldWndProc() override { return old_; }
  void SetOldWndProc(WNDPROC p) override { old_ = p; }
  WNDPROC MakeWndProc() override {
    stub_ = CreateWndProcStub(&StubMethodOf<&Client::HookProc>, this);
    return stub_;
  }
  HWND GetHookedWnd() override { return hooked_; }
  void SetHookedWnd(HWND h) override { hooked_ = h; }

  LRESULT HookProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The window's old procedure is restored and the stub freed before the message is passed on,
    // so the window never calls a freed stub; with two hooks the top one hands WM_DESTROY to the
    // stub below, which unhooks in turn.
    if (msg == WM_DESTROY) {
      trace_->push_back(name_ + ":destroy");
      SetWindowProc(hooked_, old_);
      FreeWndProcStub(stub_);
      stub_ = nullptr;
      LRESULT r = CallWindowProc(old_, hooked_, msg, wParam, lParam);
      // Cleared only after the call above, which still needs the old procedure.
      old_ = nullptr;
      return r;
    }
    if (msg >= MSG_BAR_SHOWN) {
      // A trailing '!' marks a message that arrived without CHANNEL_TAG.
      trace_->push_back(name_ + ":" + std::to_string(msg) + (wParam == CHANNEL_TAG ? "" : "!"));
      // The handler runs before the message is passed on, so anything it sends is handled in full,
      // nested inside the current message.
      if (onChannel) onChannel(msg);
    }
    return CallWindowProc(old_, hooked_, msg, wParam, lParam);
  }
  std::function<void(UINT)> onChannel;
  WNDPROC stub_ = nullptr;

 private:
  std::string name_;
  std::vector<std::string>* trace_;
  WNDPROC old_ = nullptr;
  HWND hooked_ = nullptr;
};

class BarutilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace = &trace;
    WNDCLASS wc;
    wc.lpfnWndProc = WndProcFromFunction(&BrowserOwnerProc);
    wc.lpszClassName = "BarutilOwner";
    RegisterClass(&wc);
    // Each fixture owns the toolbar's stub bound to toolbarState; the owner window starts as its
    // notification window.
    toolbarStub = CreateWndProcStub(&FakeToolbar::Proc, &toolbarState);
    WNDCLASS tc;
    tc.lpszClassName = "BarutilToolbar";
    RegisterClass(&tc);
    // Windows nest as frame, then owner, then toolbar, so that the toolbar's parent is the owner
    // window.
    frame = CreateWindowEx(0, "BarutilOwner", "frame", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr,
                           nullptr, nullptr);
    owner = CreateWindowEx(0, "BarutilOwner", "owner", WS_CHILD, 0, 0, 500, 40, frame, nullptr,
                           nullptr, nullptr);
    toolbar = CreateWindowEx(0, "BarutilToolbar", "", WS_CHILD, 0, 0, 500, 30, owner, nullptr,
                             nullptr, nullptr);
    SetWindowProc(toolbar, toolbarStub);
    toolbarState.notify = owner;
  }
  void TearDown() override {
    // Destroying the frame also destroys owner and toolbar; the toolbar's stub is freed only
    // afterwards, since no window may still be using it.
    DestroyWindow(frame);
    FreeWndProcStub(toolbarStub);
    UnregisterClass("BarutilOwner", nullptr);
    UnregisterClass("BarutilToolbar", nullptr);
    gTrace = nullptr;
  }
  // Clients live as long as the windows they hook (the fixture's TearDown
  // destroys the windows; the clients go after it).
  Client& NewClient(const char* name);
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::string> trace;
  FakeToolbar toolbarState;
  WNDPROC toolbarStub = nullptr;
  HWND frame = nullptr, owner = nullptr, toolbar = nullptr;
};

Client& BarutilTest::NewClient(const char* name) {
  clients.push_back(std::make_unique<Client>(name, &trace));
  return *clients.back();
}

// ---- Stubs -------------------------------------------------------------------

struct Counter {
  int id;
  std::vector<std::pair<HWND, UINT>> seen;
  LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 3) {
      seen.emplace_back(h, msg);
      // The result mixes the object's id with the arguments: with wParam 5 and lParam 7 the first
      // counter answers 1012 and the second 2012, proving each stub reaches its own object.
      return id * 1000 + static_cast<LRESULT>(w) + l;
    }
    return DefWindowProc(h, msg, w, l);
  }
};

TEST_F(BarutilTest, StubsBindTheirObjectAndPassTheResultBack) {
  Counter a{1, {}}, b{2, {}};
  WNDPROC sa = CreateWndProcStub(&StubMethodOf<&Counter::Proc>, &a);
  WNDPROC sb = CreateWndProcStub(&StubMethodOf<&Counter::Proc>, &b);
  ASSERT_NE(sa, sb);
  HWND wa = CreateWindowEx(0, "BarutilOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  HWND wb = CreateWindowEx(0, "BarutilOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  WNDPROC oldA = SetWindowProc(wa, sa);
  WNDPROC oldB = SetWindowProc(wb, sb);
  EXPECT_EQ(SendMessage(wa, WM_USER + 3, 5, 7), 1012);
  EXPECT_EQ(SendMessage(wb, WM_USER + 3, 5, 7), 2012);
  EXPECT_EQ(a.seen, (std::vector<std::pair<HWND, UINT>>{{wa, WM_USER + 3}}));
  EXPECT_EQ(b.seen, (std::vector<std::pair<HWND, UINT>>{{wb, WM_USER + 3}}));
  // Procedures are restored before the stubs are freed, as FreeWndProcStub requires.
  SetWindowProc(wa, oldA);
  SetWindowProc(wb, oldB);
  FreeWndProcStub(sa);
  FreeWndProcStub(sb);
  FreeWndProcStub(sb);                                      // a second free is ignored
  FreeWndProcStub(nullptr);                                 // as is none
  EXPECT_EQ(CallWindowProc(sa, wa, WM_USER + 3, 5, 7), 0);  // a freed stub calls nothing
  DestroyWindow(wa);
  DestroyWindow(wb);
}

// ---- SendIfWindow -------------------------------------------------------------

TEST_F(BarutilTest, SendIfWindowSendsTaggedToLiveWindowsOnly) {
  Client& c = NewClient("marker");
  ASSERT_TRUE(HookToolbarOwner(toolbar, &c));
  // Only this send reaches a window: it passes the marker's hook and then the browser's procedure,
  // while the null and destroyed handles add nothing.
  SendIfWindow(owner, MSG_NOTE_PLACED, 5);
  SendIfWindow(nullptr, MSG_NOTE_PLACED, 5);
  HWND dead = CreateWindowEx(0, "BarutilOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
  DestroyWindow(dead);
  SendIfWindow(dead, MSG_NOTE_PLACED, 5);
  EXPECT_EQ(trace, (std::vector<std::string>{"marker:23052013", "browser:23052013"}));
}

// ---- HookToolbarOwner ----------------------------------------------------------

TEST_F(BarutilTest, HookLeavesTheNotificationWindowAndChainsTheProcedure) {
  // The toolbar's notifications go to the owner, not to its parent window.
  HWND other = CreateWindowEx(0, "BarutilOwner", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr,
                              nullptr, nullptr);
  // The notification window becomes a sibling under the frame, so the toolbar's parent (owner) and
  // its notification window now differ.
  toolbarState.notify = other;
  WNDPROC before = GetWindowProc(other);
  Client& c = NewClient("marker");
  HWND tb = toolbar;
  ASSERT_TRUE(HookToolbarOwner(tb, &c));
  // The toolbar handle is passed by reference but must come back unchanged.
  EXPECT_EQ(tb, toolbar);
  // ToolbarOwner set the notification window back after finding it.
  EXPECT_EQ(toolbarState.notify, other);
  EXPECT_EQ(c.GetHookedWnd(), other);
  EXPECT_EQ(c.GetOldWndProc(), before);
  EXPECT_EQ(GetWindowProc(other), c.stub_);
  // The parent window keeps the browser's procedure: only the notification window is hooked.
  EXPECT_EQ(GetWindowProc(owner), WndProcFromFunction(&BrowserOwnerProc));
}

TEST_F(BarutilTest, HookWorksWithTheHostToolbarControl) {
  HWND real = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD, 0, 0, 500, 30, frame, nullptr,
                             nullptr, nullptr);
  ASSERT_TRUE(real);
  // The host control's parent is the frame; TB_SETPARENT makes owner its notification window.
  SendMessage(real, TB_SETPARENT, HandleValue(owner), 0);
  Client& c = NewClient("marker");
  ASSERT_TRUE(HookToolbarOwner(real, &c));
  EXPECT_EQ(c.GetHookedWnd(), owner);
  // Still the owner: setting it to the frame answers the owner.
  EXPECT_EQ(SendMessage(real, TB_SETPARENT, HandleValue(frame), 0),
            static_cast<LRESULT>(HandleValue(owner)));
}

TEST_F(BarutilTest, HookFailsWithoutAnOwnerWindowOrProcedure) {
  Client c("marker", &trace);
  toolbarState.notify = nullptr;
  // With no notification window, ToolbarOwner answers null and the hook stops before touching the
  // client or making a stub.
  EXPECT_FALSE(HookToolbarOwner(toolbar, &c));
  EXPECT_EQ(c.stub_, nullptr);
  HWND noToolbar = nullptr;
  // A null toolbar handle must also be refused.
  EXPECT_FALSE(HookToolbarOwner(noToolbar, &c));
  toolbarState.notify = owner;
  // A window without a procedure: HookToolbarOwner has already recorded the hooked window, then
  // stops before MakeWndProc, so no stub is made.
  WNDPROC saved = SetWindowProc(owner, nullptr);
  EXPECT_FALSE(HookToolbarOwner(toolbar, &c));
  EXPECT_EQ(c.GetHookedWnd(), owner);
  EXPECT_EQ(c.stub_, nullptr);
  // The procedure is restored so that TearDown's destruction reaches the browser procedure.
  SetWindowProc(owner, saved);
}

// Both parties hook the owner; each sees every channel message, the last
// installed first, whichever order they hooked in; WM_DESTROY unhooks both.
TEST_F(BarutilTest, ChannelThroughTwoHooksInEitherOrderAndUnhookOnDestroy) {
  // Each round gets a fresh pair of clients: the first pair is unhooked by hand, the second stays
  // hooked until the frame is destroyed.
  Client marker1("marker", &trace), bar1("bar", &trace), marker2("marker", &trace),
      bar2("bar", &trace);
  struct Round {
    const char* name;
    Client& marker;
    Client& bar;
    bool markerFirst;
    std::vector<std::string> expected;
  } rounds[] = {
      {"marker hooked first",
       marker1,
       bar1,
       true,
       {"bar:23052004", "marker:23052004", "bar:230520023", "bar:23052099", "marker:23052099",
        "browser:23052099", "marker:230520023", "browser:230520023", "browser:23052004"}},
      {"bar hooked first",
       marker2,
       bar2,
       false,
       {"marker:23052004", "marker:230520023", "bar:230520023", "marker:23052099", "bar:23052099",
        "browser:23052099", "browser:230520023", "bar:23052004", "browser:23052004"}},
  };
  for (auto& r : rounds) {
    SCOPED_TRACE(r.name);
    trace.clear();
    Client& marker = r.marker;
    Client& bar = r.bar;
    // The marker answers MSG_BAR_SHOWN with the document; the bar answers
    // the document with MSG_BAR_READY, from inside its handling.
    marker.onChannel = [&](UINT msg) {
      if (msg == MSG_BAR_SHOWN) SendIfWindow(marker.GetHookedWnd(), MSG_DOCUMENT_ANNOTATIONS, 1);
    };
    bar.onChannel = [&](UINT msg) {
      if (msg == MSG_DOCUMENT_ANNOTATIONS) SendIfWindow(bar.GetHookedWnd(), MSG_BAR_READY, 2);
    };
    Client& first = r.markerFirst ? marker : bar;
    Client& second = r.markerFirst ? bar : marker;
    ASSERT_TRUE(HookToolbarOwner(toolbar, &first));
    ASSERT_TRUE(HookToolbarOwner(toolbar, &second));
    // The second hook's previous procedure is the first hook's stub, so the chain runs second,
    // then first, then the browser.
    EXPECT_EQ(second.GetOldWndProc(), first.stub_);
    SendIfWindow(owner, MSG_BAR_SHOWN, 3);
    // Round one, bar on top: SHOWN reaches bar, then marker, which sends DOCUMENT; that nested
    // message reaches bar, which sends READY through bar, marker and browser; then DOCUMENT
    // finishes at marker and browser, and SHOWN at the browser.
    EXPECT_EQ(trace, r.expected);
    // A message without the tag still goes through every hook.
    trace.clear();
    SendMessage(owner, MSG_BAR_HIDDEN, 0, 5);
    std::string s = r.markerFirst ? "bar" : "marker", f = r.markerFirst ? "marker" : "bar";
    EXPECT_EQ(trace,
              (std::vector<std::string>{s + ":23052005!", f + ":23052005!", "browser:23052005"}));
    // Only round one unhooks; round two's hooks stay so that WM_DESTROY can be tested.
    if (&r == &rounds[0]) {
      // Unhook, last hook first, for the next round.
      SetWindowProc(owner, second.GetOldWndProc());
      FreeWndProcStub(second.stub_);
      SetWindowProc(owner, first.GetOldWndProc());
      FreeWndProcStub(first.stub_);
    }
  }
  trace.clear();
  HWND ownerWindow = owner;
  // In round two the marker hooked last, so it unhooks first and passes WM_DESTROY to the bar's
  // stub, which unhooks and passes it to the browser.
  DestroyWindow(frame);
  // Cleared so that TearDown does not destroy the frame a second time.
  frame = nullptr;
  EXPECT_EQ(trace, (std::vector<std::string>{"marker:destroy", "bar:destroy", "browser:destroy"}));
  // Both round-two clients freed their stubs while handling WM_DESTROY.
  EXPECT_EQ(marker2.stub_, nullptr);
  EXPECT_EQ(bar2.stub_, nullptr);
  EXPECT_FALSE(IsWindow(ownerWindow));
  SendIfWindow(ownerWindow, MSG_BAR_SHOWN, 1);  // dropped, nothing dangles
}

}  // namespace
