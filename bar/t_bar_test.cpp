// The explorer bar against a stand-in site and toolbar owner: band, site,
// window, focus, the hook and the channel, and what closing leaves behind.
#include "bar/t_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/win/modal_service.h"
#include "model/model_test_support.h"

namespace {

using Size = std::pair<LONG, LONG>;
using model::testing::FakeNoteWindow;
using model::testing::Fixed;
using model::testing::Narrow;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Stand-ins --------------------------------------------------------------------------

// What reaches the toolbar owner window's own procedure, after every hook.
struct OwnerLog {
  // Each message numbered from MSG_BAR_SHOWN upward that reached the first owner's own procedure,
  // paired with its lParam and kept in arrival order.
  std::vector<std::pair<UINT, LPARAM>> channel;
  int destroys = 0;
  int atSecondOwner = 0;  // channel messages that reached a second browser window's owner
};
// A global because OwnerProc is a plain function with no other way to reach the fixture.
OwnerLog* gOwnerLog = nullptr;

LRESULT OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Channel messages for the window titled owner2 are only counted; everything else from
  // MSG_BAR_SHOWN upward is logged in full.
  if (gOwnerLog && msg >= MSG_BAR_SHOWN) {
    if (GetWindowText(h) == "owner2")
      ++gOwnerLog->atSecondOwner;
    else
      gOwnerLog->channel.emplace_back(msg, l);
  }
  // Lets a test check that the owner itself was destroyed even though hooks sit in front of it.
  if (gOwnerLog && msg == WM_DESTROY) ++gOwnerLog->destroys;
  return DefWindowProc(h, msg, w, l);
}

// Counts references without ever deleting itself, so TearDown can check that the bar returned
// every reference it took.
class FakeShellBrowser final : public IShellBrowser {
 public:
  explicit FakeShellBrowser(HWND toolbar) : toolbar_(toolbar) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IShellBrowser) {
      *ppv = static_cast<IShellBrowser*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetWindow(HWND* h) override {
    *h = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // A null toolbar makes GetControlWindow find nothing, which is how a test makes hooking fail.
  HWND GetControlWindow(UINT id) override { return id == FCW_TOOLBAR ? toolbar_ : nullptr; }
  void SetStatusTextSB(const std::u16string&) override {}
  ULONG refs = 0;

 private:
  HWND toolbar_;
};

// The bar's site: the browser's services, its window, focus changes. Each
// interface can be withheld.
class FakeSite final : public IServiceProvider, public IOleWindow, public IInputObjectSite {
 public:
  FakeSite(HWND window, IShellBrowser* shell) : window_(window), shell_(shell) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // IUnknown is answered even with services off, but with services off the bar's
    // IServiceProvider query fails and no shell browser is found.
    if (riid == IID_IUnknown || (riid == IID_IServiceProvider && services))
      *ppv = static_cast<IServiceProvider*>(this);
    else if (riid == IOleWindow::kIID && oleWindow)
      *ppv = static_cast<IOleWindow*>(this);
    else if (riid == IInputObjectSite::kIID && inputSite)
      *ppv = static_cast<IInputObjectSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    // The top-level browser service is the site itself, so the second QueryService below also
    // lands here.
    if (service == SID_STopLevelBrowser && riid == IID_IServiceProvider) {
      *ppv = static_cast<IServiceProvider*>(this);
      AddRef();
      return S_OK;
    }
    // The shell browser request is forwarded to the fake browser, whose AddRef adds the reference
    // the bar has to release.
    if (service == IID_IShellBrowser && shell_) return shell_->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetWindow(HWND* h) override {
    *h = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT OnFocusChangeIS(IUnknown*, BOOL hasFocus) override {
    // Focus changes are recorded in the order the bar reports them.
    focus.push_back(hasFocus != FALSE);
    return S_OK;
  }
  bool services = true, oleWindow = true, inputSite = true;
  ULONG refs = 0;
  std::vector<bool> focus;

 private:
  HWND window_;
  IShellBrowser* shell_;
};

// The marker's side of the model: which notes it was asked to show.
class ShowingMarker final : public model::testing::ChannelMarker {
 public:
  // Records only the numbers asked for, in order, so tests can check which notes were shown and
  // how many times.
  void showNote(aNote& note) override { shown.push_back(note.number); }
  std::vector<std::int32_t> shown;
};

// ---- Fixture ----------------------------------------------------------------------------

class BarTest : public ::testing::Test {
 protected:
  // Builds frame → owner → toolbar, plus a site window below the owner; the owner's procedure is
  // kept so tests can tell whether a hook replaced it.
  void SetUp() override {
    gOwnerLog = &ownerLog;
    WNDCLASS wc;
    wc.lpfnWndProc = WndProcFromFunction(&OwnerProc);
    wc.lpszClassName = "BarTestOwner";
    RegisterClass(&wc);
    frame = CreateWindowEx(0, "BarTestOwner", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                           nullptr, nullptr, nullptr, nullptr);
    owner = CreateWindowEx(0, "BarTestOwner", "owner", WS_CHILD | WS_VISIBLE, 0, 0, 800, 40, frame,
                           nullptr, nullptr, nullptr);
    toolbar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 30, owner,
                             nullptr, nullptr, nullptr);
    siteWindow = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 40, 150, 500, frame,
                                nullptr, nullptr, nullptr);
    shell = std::make_unique<FakeShellBrowser>(toolbar);
    site = std::make_unique<FakeSite>(siteWindow, shell.get());
    // The document's annotation announcements go to this owner, where a hooked bar hears them.
    marker.owner = owner;
    ownerProc = GetWindowProc(owner);
  }
  void TearDown() override {
    // As the browser lets go of a bar: its site first.
    for (auto& b : bars) b.Query<IObjectWithSite>()->SetSite(nullptr);
    // Dropping the test's references deletes each bar, running its destructor before the windows
    // go.
    bars.clear();
    if (IsWindow(frame)) DestroyWindow(frame);
    UnregisterClass("BarTestOwner", nullptr);
    gOwnerLog = nullptr;
    // Every reference the bars took on the site and browser must have been given back by now.
    EXPECT_EQ(site->refs, 0u);
    EXPECT_EQ(shell->refs, 0u);
  }

  // A new bar object, held by the test.
  TBar* NewBar() {
    ComPtr<IDeskBand> band;
    EXPECT_EQ(TBar::Create(IDeskBand::kIID, band.ReleaseAndGetVoidAddress()), S_OK);
    // The test holds one reference per bar; Release drops it, and TearDown drops whatever is left.
    bars.push_back(band);
    return static_cast<TBar*>(band.Get());
  }
  // A bar with its site, shown: its first frame paint hooks the owner.
  TBar* ShownBar() {
    TBar* bar = NewBar();
    EXPECT_EQ(bar->SetSite(static_cast<IServiceProvider*>(site.get())), S_OK);
    // Showing makes the window visible, and its first WM_NCPAINT hooks the owner.
    bar->ShowDW(TRUE);
    return bar;
  }
  void Release(TBar* bar) {
    std::erase_if(bars, [&](const ComPtr<IDeskBand>& b) { return b.Get() == bar; });
  }
  // The marker's answer to MSG_BAR_SHOWN: the current document, sent down the chain.
  void SendDocument(myDoc* d, WPARAM tag = CHANNEL_TAG) {
    myDoc* ref = d;
    // Sent to the owner, not the bar, so it passes through the hook; lParam points at the pointer,
    // the indirection channelMessage expects.
    SendMessage(owner, MSG_DOCUMENT_ANNOTATIONS, tag, reinterpret_cast<LPARAM>(&ref));
  }
  aNote* Add(const char16_t* kind) {
    return doc.addAnnotation("file:///p.html", Narrow(kind), u"");
  }
  std::vector<std::int32_t> Numbers(TBar* bar) {
    std::vector<std::int32_t> r;
    // An unbuilt list and an empty list both give an empty vector here; tests that need to tell
    // them apart call notes() directly.
    if (bar->notes())
      for (aNote* n : *bar->notes()) r.push_back(n->number);
    return r;
  }
  int Count(UINT msg) const {
    int n = 0;
    // Counts only what reached the owner's own procedure, i.e. after every hook has passed it on.
    for (auto& [m, l] : ownerLog.channel) n += m == msg;
    return n;
  }

  OwnerLog ownerLog;
  host::win::ScopedModalScript boxes;
  HWND frame = nullptr, owner = nullptr, toolbar = nullptr, siteWindow = nullptr;
  WNDPROC ownerProc = nullptr;
  std::unique_ptr<FakeShellBrowser> shell;
  std::unique_ptr<FakeSite> site;
  ShowingMarker marker;
  myDoc doc{&marker, Fixed()};
  std::vector<ComPtr<IDeskBand>> bars;
  std::vector<std::string> windowLog;
};

std::vector<std::string> BoxTexts() {
  std::vector<std::string> r;
  // The info-box texts the bar raised, read from the modal log that ScopedModalScript keeps.
  for (const auto& rec : host::win::ModalLog()) r.push_back(Narrow(rec.box.text));
  return r;
}

// ---- Band, persistence, interfaces ----------------------------------------------------------

TEST_F(BarTest, BandInformationFollowsTheMask) {
  TBar* bar = NewBar();
  DESKBANDINFO all;
  // Every member is asked for; the mask comes back without the background-colour bit, and that
  // remainder is what is compared.
  all.dwMask = 0x7F;
  ASSERT_EQ(bar->GetBandInfo(7, DBIF_VIEWMODE_VERTICAL, &all), S_OK);
  EXPECT_EQ(all.dwMask, 0x3Fu);
  EXPECT_EQ(std::make_pair(all.ptMinSize.x, all.ptMinSize.y), Size(100, 200));
  EXPECT_EQ(std::make_pair(all.ptMaxSize.x, all.ptMaxSize.y), Size(-1, -1));
  EXPECT_EQ(std::make_pair(all.ptIntegral.x, all.ptIntegral.y), Size(1, 1));
  EXPECT_EQ(std::make_pair(all.ptActual.x, all.ptActual.y), Size(150, 600));
  EXPECT_EQ(std::u16string(all.wszTitle), u"Margino");
  EXPECT_EQ(all.dwModeFlags, 8u);
  EXPECT_EQ(CurrentBarState().bandId, 7u);
  EXPECT_EQ(CurrentBarState().viewMode, DBIF_VIEWMODE_VERTICAL);

  DESKBANDINFO none;
  none.ptActual = {5, 6};
  none.dwModeFlags = 3;
  // With nothing asked for, nothing is written: the values placed beforehand survive.
  ASSERT_EQ(bar->GetBandInfo(0, 0, &none), S_OK);
  EXPECT_EQ(none.dwMask, 0u);
  EXPECT_EQ(std::make_pair(none.ptActual.x, none.ptActual.y), Size(5, 6));
  EXPECT_EQ(none.dwModeFlags, 3u);
  EXPECT_EQ(std::u16string(none.wszTitle), u"");

  // A null info pointer is rejected with the code GetBandInfo returns for a null argument.
  EXPECT_EQ(bar->GetBandInfo(0, 0, nullptr), static_cast<HRESULT>(0x80070057));
}

TEST_F(BarTest, AnswersItsInterfacesAndKeepsNothing) {
  TBar* bar = NewBar();
  for (const IID& iid :
       {IID_IUnknown, IInputObject::kIID, IPersistStream::kIID, IPersist::kIID, IDeskBand::kIID,
        IDockingWindow::kIID, IOleWindow::kIID, IObjectWithSite::kIID}) {
    ComPtr<IUnknown> answered;
    EXPECT_EQ(bar->QueryInterface(iid, answered.ReleaseAndGetVoidAddress()), S_OK)
        << GuidToString(iid);
  }
  ComPtr<IUnknown> none;
  // An interface the bar does not answer leaves the out pointer null.
  EXPECT_EQ(bar->QueryInterface(IID_IDispatch, none.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
  EXPECT_EQ(none.Get(), nullptr);

  CLSID id{};
  EXPECT_EQ(bar->GetClassID(&id), S_OK);
  EXPECT_TRUE(id == CLSID_MarginoBar);
  EXPECT_EQ(bar->IsDirty(), S_FALSE);
  // Load and Save succeed on a null stream because the bar reads and writes nothing.
  EXPECT_EQ(bar->Load(nullptr), S_OK);
  EXPECT_EQ(bar->Save(nullptr, TRUE), S_OK);
  EXPECT_EQ(bar->IsDirty(), S_FALSE);
  ULARGE_INTEGER size;
  EXPECT_EQ(bar->GetSizeMax(&size), E_NOTIMPL);
  EXPECT_EQ(bar->TranslateAcceleratorIO(nullptr), S_FALSE);
  EXPECT_EQ(bar->ContextSensitiveHelp(TRUE), E_NOTIMPL);
  EXPECT_EQ(bar->ResizeBorderDW(nullptr, nullptr, FALSE), E_NOTIMPL);
}

// ---- Site and window ----------------------------------------------------------------------

TEST_F(BarTest, SiteMakesAHiddenBarWindowOverTheSiteWindow) {
  TBar* bar = NewBar();
  ASSERT_EQ(bar->SetSite(static_cast<IServiceProvider*>(site.get())), S_OK);
  HWND window = nullptr;
  ASSERT_EQ(bar->GetWindow(&window), S_OK);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetClassName(window), "Margino");
  EXPECT_EQ(GetParent(window), siteWindow);
  EXPECT_FALSE(IsWindowVisible(window));
  RECT r;
  GetClientRect(window, &r);
  // The bar's client area matches the 150-by-500 site window made in SetUp.
  EXPECT_EQ(std::make_pair(r.right, r.bottom), Size(150, 500));
  EXPECT_EQ(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, WS_EX_CONTROLPARENT);

  ComPtr<IInputObjectSite> asked;
  EXPECT_EQ(bar->GetSite(IInputObjectSite::kIID, asked.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(asked.Get(), static_cast<IInputObjectSite*>(site.get()));
  asked = nullptr;
  // Removing the site drops the input-object site, so GetSite then fails and nulls its output.
  EXPECT_EQ(bar->SetSite(nullptr), S_OK);
  EXPECT_EQ(bar->GetSite(IInputObjectSite::kIID, asked.ReleaseAndGetVoidAddress()), E_FAIL);
  EXPECT_EQ(asked.Get(), nullptr);
  EXPECT_THAT(BoxTexts(), IsEmpty());
}

TEST_F(BarTest, SiteWithoutWhatTheBarNeedsFails) {
  struct Case {
    const char* name;
    bool oleWindow, inputSite, window;
    std::vector<std::string> boxes;
  };
  // A missing interface raises its own info box; a site window of null fails with no box, through
  // the null check after GetWindow.
  const Case cases[] = {
      {"no window interface", false, true, true, {"error 3b"}},
      {"no site window", true, true, false, {}},
      {"no input object site", true, false, true, {"error 4b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::win::ClearModalLog();
    FakeSite partial(c.window ? siteWindow : nullptr, shell.get());
    partial.oleWindow = c.oleWindow;
    partial.inputSite = c.inputSite;
    TBar* bar = NewBar();
    EXPECT_EQ(bar->SetSite(static_cast<IServiceProvider*>(&partial)), E_FAIL);
    EXPECT_EQ(bar->window(), nullptr);
    EXPECT_EQ(BoxTexts(), c.boxes);
    Release(bar);
    // Even a failed SetSite must have released every reference it took on the partial site.
    EXPECT_EQ(partial.refs, 0u);
  }
}

TEST_F(BarTest, FocusIsTrackedAndToldToTheSite) {
  TBar* bar = ShownBar();
  EXPECT_EQ(bar->HasFocusIO(), S_FALSE);
  // Activation sets focus on the bar window; its WM_SETFOCUS records true, and focus moving to the
  // frame brings WM_KILLFOCUS and false.
  ASSERT_EQ(bar->UIActivateIO(TRUE, nullptr), S_OK);
  EXPECT_EQ(GetFocus(), bar->window());
  EXPECT_EQ(bar->HasFocusIO(), S_OK);
  EXPECT_EQ(Count(MSG_BAR_ACTIVATED), 1);
  SetFocus(frame);
  EXPECT_EQ(bar->HasFocusIO(), S_FALSE);
  EXPECT_THAT(site->focus, ElementsAre(true, false));
}

// ---- The hook and the channel ------------------------------------------------------------------

TEST_F(BarTest, FirstFramePaintHooksTheOwnerOnceAndAnnouncesTheBar) {
  TBar* bar = NewBar();
  ASSERT_EQ(bar->SetSite(static_cast<IServiceProvider*>(site.get())), S_OK);
  ASSERT_EQ(bar->ShowDW(TRUE), S_OK);
  EXPECT_TRUE(IsWindowVisible(bar->window()));
  // Nothing was hooked when ShowDW announced the bar: only the hook's announcement arrives.
  ASSERT_THAT(
      ownerLog.channel,
      ElementsAre(std::make_pair(MSG_BAR_SHOWN, static_cast<LPARAM>(HandleValue(bar->window())))));
  const WNDPROC hooked = GetWindowProc(owner);
  EXPECT_NE(hooked, ownerProc);
  EXPECT_EQ(CurrentBarState().hookedWindow, owner);
  EXPECT_EQ(CurrentBarState().oldWndProc, ownerProc);
  EXPECT_EQ(CurrentBarState().toolbarWindow, toolbar);
  // hookToolbarOwner moved the browser out and released it, so the bar now holds nothing of it.
  EXPECT_EQ(shell->refs, 0u);  // let go once it has hooked
  // A frame change forces another WM_NCPAINT; hookPending_ is already cleared, so the owner is not
  // hooked a second time.
  SetWindowPos(bar->window(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  EXPECT_EQ(GetWindowProc(owner), hooked);
  EXPECT_EQ(Count(MSG_BAR_SHOWN), 1);
  EXPECT_THAT(BoxTexts(), IsEmpty());
}

TEST_F(BarTest, WithoutAToolbarTheBarWorksAlone) {
  // With services on, the browser has no toolbar; with services off, there is no browser at all;
  // both lead to one info box and an owner left unhooked.
  for (bool services : {true, false}) {
    SCOPED_TRACE(services ? "no toolbar" : "no browser services");
    host::win::ClearModalLog();
    FakeShellBrowser noToolbar(nullptr);
    FakeSite bare(siteWindow, &noToolbar);
    bare.services = services;
    TBar* bar = NewBar();
    ASSERT_EQ(bar->SetSite(static_cast<IServiceProvider*>(&bare)), S_OK);
    bar->ShowDW(TRUE);
    SetWindowPos(bar->window(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    EXPECT_THAT(BoxTexts(), ElementsAre("internal error 113"));  // once
    EXPECT_EQ(GetWindowProc(owner), ownerProc);
    // A failed hook leaves the bar visible and usable.
    EXPECT_TRUE(IsWindowVisible(bar->window()));
    bar->SetSite(nullptr);
    Release(bar);
    EXPECT_EQ(bare.refs, 0u);
    EXPECT_EQ(noToolbar.refs, 0u);
  }
}

TEST_F(BarTest, DocumentFillsTheListWithItsNotesAndTheBarTellsItIsReady) {
  aNote* first = Add(kNoteKind);
  Add(kMarkKind);
  // This kind also counts as a note, so the list holds the first and third annotations and skips
  // the mark.
  aNote* third = Add(u"NOTE002");
  TBar* bar = ShownBar();
  SendDocument(&doc);
  EXPECT_THAT(Numbers(bar), ElementsAre(first->number, third->number));
  EXPECT_THAT(marker.shown, ElementsAre(first->number, third->number));
  EXPECT_EQ(Count(MSG_BAR_READY), 1);
  // The document message itself arrives at the owner last, after the hook has handled it and
  // passed it on.
  EXPECT_EQ(ownerLog.channel.back().first, MSG_DOCUMENT_ANNOTATIONS);

  // No document: an empty list.
  SendDocument(nullptr);
  ASSERT_NE(bar->notes(), nullptr);
  EXPECT_THAT(Numbers(bar), IsEmpty());
}

TEST_F(BarTest, AddedAndRemovedAnnotationsChangeTheListOnlyWithTheTag) {
  aNote* note = Add(kNoteKind);
  TBar* bar = ShownBar();
  SendDocument(&doc);
  ASSERT_THAT(Numbers(bar), ElementsAre(note->number));
  // addAnnotation announces through the owner window, where the bar hears it.
  aNote* mark = Add(kMarkKind);
  aNote* added = Add(kNoteKind);
  EXPECT_THAT(Numbers(bar), ElementsAre(note->number, added->number));

  struct Case {
    const char* name;
    UINT msg;
    WPARAM tag;
    aNote* about;
    std::vector<std::int32_t> after;
  };
  aNote stranger;
  stranger.kind = kNoteKind;
  // Wrong tags are ignored; removing a note that was never listed is a no-op; only a tagged
  // removal of a listed note shortens the list.
  const Case cases[] = {
      {"added, wrong tag", MSG_ANNOTATION_ADDED, 22, &stranger, {note->number, added->number}},
      {"removed, wrong tag", MSG_ANNOTATION_REMOVED, 0, note, {note->number, added->number}},
      {"removed, not listed",
       MSG_ANNOTATION_REMOVED,
       CHANNEL_TAG,
       mark,
       {note->number, added->number}},
      {"removed", MSG_ANNOTATION_REMOVED, CHANNEL_TAG, note, {added->number}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aNote* ref = c.about;
    // An added note travels as a pointer to the pointer, a removed one as the pointer itself,
    // matching channelMessage.
    LPARAM l = c.msg == MSG_ANNOTATION_ADDED ? reinterpret_cast<LPARAM>(&ref)
                                             : reinterpret_cast<LPARAM>(c.about);
    SendMessage(owner, c.msg, c.tag, l);
    EXPECT_EQ(Numbers(bar), c.after);
  }
  // A document message with the wrong tag neither rebuilds nor clears the list and sends no ready
  // message.
  SendDocument(nullptr, 5);
  EXPECT_THAT(Numbers(bar), ElementsAre(added->number));
  EXPECT_EQ(Count(MSG_BAR_READY), 1);
}

TEST_F(BarTest, HidingClosesTheDockedWindowsAndAHiddenBarAnswersNothing) {
  aNote* a = Add(kNoteKind);
  aNote* b = Add(kNoteKind);
  TBar* bar = ShownBar();
  SendDocument(&doc);
  a->barWindow = std::make_unique<FakeNoteWindow>(a, u"text of a", &windowLog);
  b->barWindow = std::make_unique<FakeNoteWindow>(b, u"text of b", &windowLog);
  ASSERT_EQ(bar->ShowDW(FALSE), S_OK);
  // Docked windows are closed in list order; each fake logs its close and then its freeing.
  EXPECT_THAT(windowLog, ElementsAre("close 1", "free 1", "close 2", "free 2"));
  EXPECT_EQ(bar->notes(), nullptr);
  EXPECT_FALSE(IsWindowVisible(bar->window()));
  EXPECT_EQ(Count(MSG_BAR_HIDDEN), 1);

  // A page completed while the bar is hidden: the marker must keep floating notes.
  marker.shown.clear();
  // listening() is false while hidden, so the bar neither rebuilds nor answers, and the marker is
  // asked to show nothing.
  SendDocument(&doc);
  EXPECT_EQ(bar->notes(), nullptr);
  EXPECT_THAT(marker.shown, IsEmpty());
  EXPECT_EQ(Count(MSG_BAR_READY), 1);

  // Shown again: announced (now through the hook), and the marker's answer rebuilds.
  bar->ShowDW(TRUE);
  EXPECT_EQ(Count(MSG_BAR_SHOWN), 2);
  SendDocument(&doc);
  EXPECT_THAT(Numbers(bar), ElementsAre(1, 2));
  EXPECT_THAT(marker.shown, ElementsAre(1, 2));
}

TEST_F(BarTest, ResizingLaysTheDockedWindowsOutAgain) {
  aNote* a = Add(kNoteKind);
  Add(kMarkKind);
  aNote* c = Add(kNoteKind);
  TBar* bar = ShownBar();
  SendDocument(&doc);
  a->barWindow = std::make_unique<FakeNoteWindow>(a, u"", &windowLog);
  c->barWindow = std::make_unique<FakeNoteWindow>(c, u"", &windowLog);
  // A width change brings WM_SIZE; only listed notes with bar windows are laid out, so the mark
  // numbered 2 gets no entry.
  MoveWindow(bar->window(), 0, 0, 180, 500, TRUE);
  EXPECT_THAT(windowLog, ElementsAre("layout 1 -1 -1 -1 -1", "layout 3 -1 -1 -1 -1"));
}

TEST_F(BarTest, ClosingKeepsTheTextBeingEditedAndDestroysTheWindow) {
  aNote* note = Add(kNoteKind);
  note->noteText = u"before";
  TBar* bar = ShownBar();
  SendDocument(&doc);
  note->barWindow = std::make_unique<FakeNoteWindow>(note, u"typed, not yet taken", &windowLog);
  HWND window = bar->window();
  ASSERT_EQ(bar->CloseDW(0), S_OK);
  // Closing a docked window puts its edited text into the note before the window is freed.
  EXPECT_EQ(note->noteText, u"typed, not yet taken");
  EXPECT_FALSE(note->barWindow);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(bar->window(), nullptr);
  EXPECT_EQ(Count(MSG_BAR_CLOSED), 1);
  // Closed, it hears nothing more; the hook stays for the next bar.
  SendDocument(&doc);
  EXPECT_EQ(bar->notes(), nullptr);
  // The owner keeps the hook after CloseDW, ready for another bar in the same browser window.
  EXPECT_NE(GetWindowProc(owner), ownerProc);
  bar->SetSite(nullptr);
}

TEST_F(BarTest, ABarFreedWithoutClosingTakesItsWindowAndDockedNotesAlong) {
  aNote* note = Add(kNoteKind);
  TBar* bar = ShownBar();
  SendDocument(&doc);
  note->barWindow = std::make_unique<FakeNoteWindow>(note, u"kept", &windowLog);
  HWND window = bar->window();
  // Only the site is removed, with no CloseDW, so the destructor is what clears the notes and
  // destroys the window.
  bar->SetSite(nullptr);
  Release(bar);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(note->noteText, u"kept");
  // The hook outlives the object and calls nothing of it.
  SendDocument(&doc);
  Add(kNoteKind);
  // Both document messages reach the owner, the second through a hook whose bar is gone.
  EXPECT_EQ(Count(MSG_DOCUMENT_ANNOTATIONS), 2);
  // One add went straight to the unhooked owner, the other passed through the orphaned hook.
  EXPECT_EQ(Count(MSG_ANNOTATION_ADDED), 2);
}

TEST_F(BarTest, ALaterBarTakesTheHookOverWithoutLooping) {
  Add(kNoteKind);
  TBar* first = ShownBar();
  const WNDPROC hooked = GetWindowProc(owner);
  first->CloseDW(0);
  first->SetSite(nullptr);
  // Another bar object in the same browser window, with the first still alive.
  TBar* second = ShownBar();
  EXPECT_EQ(GetWindowProc(owner), hooked);
  // The recorded previous procedure is still the owner's own, so the hook never ends up calling
  // itself.
  EXPECT_EQ(CurrentBarState().oldWndProc, ownerProc);
  SendDocument(&doc);
  EXPECT_THAT(Numbers(second), ElementsAre(1));
  // Only the second bar is listening, so the document is shown once.
  EXPECT_THAT(marker.shown, ElementsAre(1));  // once: one hook, one bar
  EXPECT_EQ(first->notes(), nullptr);
  Release(first);
  Add(kNoteKind);
  EXPECT_THAT(Numbers(second), ElementsAre(1, 2));
  // Every message reaches the owner's own procedure exactly once.
  EXPECT_EQ(Count(MSG_DOCUMENT_ANNOTATIONS), 1);
  EXPECT_EQ(Count(MSG_ANNOTATION_ADDED), 2);  // one before the hook, one through it
  second->CloseDW(0);
  second->SetSite(nullptr);
}

// Two browser windows served by one thread: each bar keeps its own site,
// hooked window and notes, whatever the other did to the per-thread state.
TEST_F(BarTest, BarsOfTwoWindowsOnOneThreadKeepApart) {
  aNote* note = Add(kNoteKind);
  HWND owner2 = CreateWindowEx(0, "BarTestOwner", "owner2", WS_CHILD | WS_VISIBLE, 0, 0, 800, 40,
                               frame, nullptr, nullptr, nullptr);
  HWND toolbar2 = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 30,
                                 owner2, nullptr, nullptr, nullptr);
  HWND siteWindow2 = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 200, 40, 150, 500,
                                    frame, nullptr, nullptr, nullptr);
  FakeShellBrowser shell2(toolbar2);
  FakeSite site2(siteWindow2, &shell2);
  TBar* first = NewBar();
  TBar* second = NewBar();
  ASSERT_EQ(first->SetSite(static_cast<IServiceProvider*>(site.get())), S_OK);
  ASSERT_EQ(second->SetSite(static_cast<IServiceProvider*>(&site2)), S_OK);
  // Each bar hooks the owner found through its own site's browser, so the second bar hooks owner2.
  first->ShowDW(TRUE);  // hooks the first window's owner with the first site's browser
  second->ShowDW(TRUE);
  EXPECT_EQ(GetParent(first->window()), siteWindow);
  EXPECT_EQ(GetParent(second->window()), siteWindow2);
  EXPECT_NE(GetWindowProc(owner), ownerProc);
  // Sent to the first owner only, so the second bar's list stays unbuilt.
  SendDocument(&doc);
  EXPECT_THAT(Numbers(first), ElementsAre(note->number));
  EXPECT_EQ(second->notes(), nullptr);
  EXPECT_EQ(ownerLog.atSecondOwner, 1);  // the second bar's own announcement
  ownerLog.channel.clear();
  first->ShowDW(FALSE);
  EXPECT_EQ(Count(MSG_BAR_HIDDEN), 1);
  EXPECT_EQ(ownerLog.atSecondOwner, 1) << "the first bar spoke to its own window only";
  // Focus and its report go through the first bar's own site; the second site hears nothing.
  ASSERT_EQ(first->UIActivateIO(TRUE, nullptr), S_OK);
  EXPECT_THAT(site->focus, ElementsAre(true));
  EXPECT_THAT(site2.focus, IsEmpty());
  EXPECT_EQ(first->HasFocusIO(), S_OK);
  EXPECT_EQ(second->HasFocusIO(), S_FALSE);
  second->CloseDW(0);
  second->SetSite(nullptr);
  Release(second);
  first->CloseDW(0);
  // The second owner is destroyed by hand; frame cleanup in TearDown would take it anyway.
  DestroyWindow(owner2);
  EXPECT_EQ(site2.refs, 0u);
  EXPECT_EQ(shell2.refs, 0u);
}

// A hook installed over the bar's (as the marker's may be) keeps working
// while the owner goes, and the bar lets go of its notes then.
TEST_F(BarTest, OwnerDestroyedUnderALaterHookLeavesNothingDangling) {
  aNote* note = Add(kNoteKind);
  TBar* bar = ShownBar();
  SendDocument(&doc);
  note->barWindow = std::make_unique<FakeNoteWindow>(note, u"", &windowLog);
  struct Later {
    WNDPROC previous = nullptr;
    int seen = 0;
    LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
      ++seen;
      return CallWindowProc(previous, h, msg, w, l);
    }
  } later;
  // A second thunk placed in front of the bar's hook, so destruction has to pass through it before
  // reaching the bar's stub.
  WNDPROC stub = CreateWndProcStub(&StubMethodOf<&Later::Proc>, &later);
  later.previous = SetWindowProc(owner, stub);
  DestroyWindow(owner);
  EXPECT_EQ(ownerLog.destroys, 1);
  // The bar learns the owner is going from within that chain and closes its docked window, leaving
  // notes() null.
  EXPECT_GE(later.seen, 2);  // WM_DESTROY and WM_NCDESTROY passed through the bar's stub
  EXPECT_EQ(bar->notes(), nullptr);
  EXPECT_THAT(windowLog, ElementsAre("close 1", "free 1"));
  // Freed only after the owner is gone, so no message can still reach the thunk.
  FreeWndProcStub(stub);
  bar->CloseDW(0);
  bar->SetSite(nullptr);
}

}  // namespace
