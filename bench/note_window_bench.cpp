// Opening a note's floating window as the hover does, on a large page with
// many notes, against the page's own load time measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/bench_world.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "helper/frame_enum.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/registry/prefix.h"
#include "host/win/window_testing.h"
#include "marking/stretch_batch.h"
#include "model/creation_defaults.h"
#include "model/notes_in_page.h"
#include "model/restore.h"
#include "notewindow/show_note.h"
#include "platform/text.h"
#include "settings/margino_opts.h"

namespace {

using bench::Word;

// A world of this program's own, so that two benchmarks never share a folder.
struct World : bench::World {
  explicit World(std::size_t bytes) : bench::World(bytes, "margino-note-bench") {}
};

// The marker's side: the browser, and showing a note as the marker does.
class BenchMarker final : public FrameSide {
 public:
  void showNote(aNote& note) override { ::showNote(note, showing); }
  NoteShowing showing;
};

void BM_LoadPage(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) world.Load();
  state.SetLabel("reference");
}

// From the hovered note element to its floating window shown (args: page bytes, notes).
void BM_ShowNoteByHover(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  const int n = static_cast<int>(state.range(1));
  world.Load();
  BenchMarker marker;
  marker.top = world.top();
  marker.showing.frameWindow = world.window->frameWindow();
  marker.showing.documentWindow =
      static_cast<host::browser::WebBrowser*>(world.window->top())->pageWindow();
  marker.showing.noteColour = "#FFFF99";
  myDoc doc(&marker, SystemCreationDefaults([] { return 20000; }));
  auto body = world.top()->get_Document().Query<IHTMLDocument2>()->get_body();
  for (int i = 0; i < n; ++i) {
    auto range = body.Query<IHTMLBodyElement>()->createTextRange();
    range->findText(Word(i * 7), 0, 0);
    aNote* note = doc.addAnnotation(world.url, "NOTE001", range->getBookmark());
    note->markedText = range->get_text();
  }
  StretchBatch wrap;
  restorePage(doc, AnsiToWide(world.url), world.top(), wrap);
  // The page is shown before anyone can hover over it.
  host::win::PaintAll();
  auto document = world.top()->get_Document().Query<IHTMLDocument3>();
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int number = doc.annotations[static_cast<std::size_t>(i++ % n)]->number;
    ComPtr<IHTMLElement> element =
        document->getElementsByName(u"s" + AnsiToWide(std::to_string(number)))
            ->item(0)
            .Query<IHTMLElement>();
    state.ResumeTiming();
    showNoteAt(doc, element.Get());
    host::win::PumpMessages();
  }
  doc.popup.reset();
}

BENCHMARK(BM_LoadPage)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowNoteByHover)
    ->ArgNames({"bytes", "notes"})
    ->Args({1'000'000, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace
