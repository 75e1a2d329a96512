// libFuzzer target: the annotation line parser on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "store/fuzz/annotation_parse_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = store_fuzz::CheckAnnotationParse(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "annotation parse: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
