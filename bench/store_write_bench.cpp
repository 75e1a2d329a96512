// Annotation file writing: formatting in MB/s and durable saves per second.
#include <benchmark/benchmark.h>

#include "bench/store_bench_data.h"
#include "store/annotation_writer.h"
#include "tests/support/temp_dir.h"

namespace {

const std::u16string kAddress = u"http://www.example.invalid/articles/page.html";

// Annotations to the file's bytes, in memory.
void BM_FormatAnnotationFile(benchmark::State& state) {
  auto doc = store_bench::BenchDoc();
  const auto list = store_bench::MakeAnnotations(*doc, static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = store::FormatAnnotationFile(kAddress, list, '.');
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FormatAnnotationFile)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A complete save: temporary file, fsync, rename over the old file, folder fsync.
void BM_DurableSave(benchmark::State& state) {
  support::testing::TempDir dir;
  const std::string path = dir / "page.html";
  auto doc = store_bench::BenchDoc();
  const auto list = store_bench::MakeAnnotations(*doc, static_cast<int>(state.range(0)));
  const std::size_t bytes = store::FormatAnnotationFile(kAddress, list, '.').size();
  for (auto _ : state) {
    if (!store::WriteAnnotationFileAt(PlatformFileIo(), path, kAddress, list, '.'))
      state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DurableSave)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();  // the time goes to waiting for the disk

}  // namespace
