// Annotation file reading: bytes or a file into the model, in MB/s.
#include <benchmark/benchmark.h>

#include "bench/store_bench_data.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/durable_file.h"
#include "tests/support/temp_dir.h"

namespace {

// The file's bytes for n annotations. They are built once per size, outside the timed loops, from
// a document that lives only until the formatting is done.
std::string FileFor(int n) {
  auto doc = store_bench::BenchDoc();
  return store::FormatAnnotationFile(u"http://www.example.invalid/articles/page.html",
                                     store_bench::MakeAnnotations(*doc, n), '.');
}

// Lines to annotations in the model (splitting included).
void BM_ParseAnnotationLines(benchmark::State& state) {
  // Each iteration parses the same bytes into a new document, so annotations from earlier
  // iterations never add to the count checked below.
  const std::string bytes = FileFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto doc = store_bench::BenchDoc();
    AnnotationLines lines = AnnotationLines::FromText(bytes);
    benchmark::DoNotOptimize(store::TryParseAnnotationLines(*doc, lines, '.'));
    // Every record written must come back. Any other count marks the run as failed instead of
    // reporting a speed for a partial parse.
    if (doc->annotations.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("records lost");
  }
  // The file's size is counted once per iteration: 1000 iterations of a 200 000-byte file report
  // 200 MB processed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAnnotationLines)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The whole reader: the file read from disk, then parsed.
void BM_ReadAnnotationFile(benchmark::State& state) {
  // The folder lives for the whole benchmark. The file is written once before timing, and a failed
  // save skips the run before its loop.
  support::testing::TempDir dir;
  const std::string path = dir / "page.html";
  const std::string bytes = FileFor(static_cast<int>(state.range(0)));
  if (!store::SaveFileDurably(PlatformFileIo(), path, bytes)) state.SkipWithError("no file");
  for (auto _ : state) {
    auto doc = store_bench::BenchDoc();
    store::ReadAnnotationFileAt(PlatformFileIo(), path, *doc, '.');
    benchmark::DoNotOptimize(doc->annotations.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
// Real time is measured, since reading from disk spends time waiting rather than on the CPU.
BENCHMARK(BM_ReadAnnotationFile)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
