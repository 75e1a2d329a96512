// Restoring annotations into a page and marking a selection, against the
// page's own load time measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/bench_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "helper/frame_enum.h"
#include "helper/marker.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/registry/prefix.h"
#include "host/win/window_testing.h"
#include "marking/mark_selection.h"
#include "marking/stretch_batch.h"
#include "marking/wrap_range.h"
#include "model/creation_defaults.h"
#include "model/restore.h"
#include "platform/text.h"
#include "settings/margino_opts.h"

namespace {

using bench::Word;

// A world of this program's own, so that two benchmarks never share a folder.
struct World : bench::World {
  explicit World(std::size_t bytes) : bench::World(bytes, "margino-bench") {}
};

// Times restoring the model's N annotations into the page, loaded afresh (untimed) before each
// restore; counts annotations restored a second, whose inverse is the time an annotation takes.
void TimeRestores(benchmark::State& state, bench::World& world, myDoc& doc, int n) {
  for (auto _ : state) {
    state.PauseTiming();
    world.Load();
    state.ResumeTiming();
    StretchBatch wrap;
    restorePage(doc, AnsiToWide(world.url), world.top(), wrap);
  }
  state.counters["annotations"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadPage(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) world.Load();
  state.SetLabel("reference");
}

// A new browser window that navigates to the page and paints it: what a person waits for after
// starting the browser with an address, less the process's start.
void BM_FirstPaint(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  world.window.reset();
  for (auto _ : state) {
    auto window = std::make_unique<host::browser::BrowserWindow>();
    window->RequestNavigate(window->top(), world.url, 0, u"", "", "");
    host::win::PumpMessages();
    if (!window->top()->pageWindow()) state.SkipWithError("no page window");
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

// One step of scrolling down the loaded page and the repaint of the view it makes.
void BM_ScrollRepaint(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  world.Load();
  auto body = world.top()->get_Document().Query<IHTMLDocument2>()->get_body();
  auto box = body.Query<IHTMLElement2>();
  HWND view = world.window->top()->pageWindow();
  const int range = box->get_scrollHeight() - 1000;  // well past any view's height
  if (!view || range <= 0) {
    state.SkipWithError("nothing to scroll");
    return;
  }
  int y = 0;
  for (auto _ : state) {
    y = (y + 40) % range;
    box->put_scrollTop(y);
    InvalidateRect(view, nullptr, TRUE);
    host::win::PumpMessages();
  }
}

// A model side with nothing but the browser, as the restore needs it.
class BenchMarker final : public FrameSide {
 public:
  void showNote(aNote&) override {}
};

// Adds N annotations on words found in the loaded page, with their bookmarks (valid) or stale
// ones. The page's body is let go before returning: held, it would keep the whole first page
// alive beside every page loaded afterwards and count it in the restore's peak memory.
void AddFoundWords(bench::World& world, myDoc& doc, int n, bool valid) {
  auto body = world.top()->get_Document().Query<IHTMLDocument2>()->get_body();
  for (int i = 0; i < n; ++i) {
    auto range = body.Query<IHTMLBodyElement>()->createTextRange();
    range->findText(Word(i * 7), 0, 0);
    aNote* note = doc.addAnnotation(world.url, "MARK001", valid ? range->getBookmark() : u"stale");
    note->markedText = range->get_text();
  }
}

// Restores N annotations (args: page bytes, N, bookmarks valid 1 / stale 0).
void BM_RestorePage(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  const int n = static_cast<int>(state.range(1));
  const bool valid = state.range(2) != 0;
  world.Load();
  BenchMarker marker;
  marker.top = world.top();
  myDoc doc(&marker, SystemCreationDefaults([] { return 20000; }));
  AddFoundWords(world, doc, n, valid);
  TimeRestores(state, world, doc, n);
}

// Restores N annotations by their text into a small page whose words they share: their
// bookmarks are stale, so each is looked for from the body's start (args: N).
void BM_RestoreByText(benchmark::State& state) {
  World world(4'000);
  const int n = static_cast<int>(state.range(0));
  BenchMarker marker;
  marker.top = world.top();
  myDoc doc(&marker, SystemCreationDefaults([] { return 20000; }));
  for (int i = 0; i < n; ++i)
    doc.addAnnotation(world.url, "MARK001", u"stale")->markedText = Word(i % 25);
  TimeRestores(state, world, doc, n);
}

// One MarkSelection of a word in the page, through the marker attached to the window.
void BM_MarkSelection(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  ComPtr<IObjectWithSite> site;
  TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress());
  site->SetSite(world.top());
  TMarker* marker = static_cast<TMarker*>(site.Get());
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.Load();
    auto body = world.top()->get_Document().Query<IHTMLDocument2>()->get_body();
    auto range = body.Query<IHTMLBodyElement>()->createTextRange();
    range->findText(Word((i++ * 13) % 1000), 0, 0);
    range->select();
    state.ResumeTiming();
    MarkSelection(*marker, "MARK001");
  }
  site->SetSite(nullptr);
}

// The page and quotes of the side-by-side comparison (bench/peers): the files named by
// MARGINO_PEER_PAGE and MARGINO_PEER_QUOTES (one quote a line).
std::string ReadAll(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PeerWorld : bench::World {
  PeerWorld() : bench::World("margino-bench-peer", ReadAll("MARGINO_PEER_PAGE")) {}
};

bool HavePeerFiles(benchmark::State& state) {
  if (std::getenv("MARGINO_PEER_PAGE") && std::getenv("MARGINO_PEER_QUOTES")) return true;
  state.SkipWithError("run by scripts/bench-peers.sh");
  return false;
}

void BM_LoadPeerPage(benchmark::State& state) {
  if (!HavePeerFiles(state)) return;
  PeerWorld world;
  for (auto _ : state) world.Load();
  state.SetLabel("reference");
}

// Restores the quotes as annotations, by their bookmarks (valid 1) or by their text (0).
void BM_RestorePeerPage(benchmark::State& state) {
  if (!HavePeerFiles(state)) return;
  PeerWorld world;
  world.Load();
  BenchMarker marker;
  marker.top = world.top();
  myDoc doc(&marker, SystemCreationDefaults([] { return 20000; }));
  int n = 0;
  {
    // Let go before the restores, as above.
    auto body = world.top()->get_Document().Query<IHTMLDocument2>()->get_body();
    std::istringstream quotes(ReadAll("MARGINO_PEER_QUOTES"));
    for (std::string line; std::getline(quotes, line);) {
      if (line.empty()) continue;
      auto range = body.Query<IHTMLBodyElement>()->createTextRange();
      if (!range->findText(AnsiToWide(line), 0, 0)) {
        state.SkipWithError("a quote is not in the page");
        return;
      }
      aNote* note =
          doc.addAnnotation(world.url, "MARK001", state.range(0) ? range->getBookmark() : u"stale");
      note->markedText = range->get_text();
      ++n;
    }
  }
  TimeRestores(state, world, doc, n);
}

BENCHMARK(BM_LoadPage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRepaint)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestorePage)
    ->ArgNames({"bytes", "n", "valid"})
    ->ArgsProduct({{100'000, 1'000'000}, {10, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreByText)->Arg(2'000)->Arg(5'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MarkSelection)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// Run by scripts/bench-peers.sh, which names the files.
BENCHMARK(BM_LoadPeerPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestorePeerPage)->ArgName("valid")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
