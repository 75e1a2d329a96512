// Annotation lists of a given size for the annotation file benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/my_doc.h"

namespace store_bench {

inline std::unique_ptr<myDoc> BenchDoc() {
  return std::make_unique<myDoc>(
      nullptr,
      myDoc::CreationDefaults{[] { return 45000.5; }, [] { return std::u16string(u"u"); }});
}

// n annotations, every third a note, with values of typical length.
inline std::vector<aNote*> MakeAnnotations(myDoc& doc, int n) {
  std::vector<aNote*> list;
  for (int i = 0; i < n; ++i) {
    std::u16string bookmark = u"\u0001BM1:";
    for (char c : std::to_string(i * 7919) + ":" + std::to_string(i * 104729))
      bookmark.push_back(c);
    bookmark += u":h5f3a9c21";
    aNote* a = doc.addAnnotation("http://www.example.invalid/articles/page.html",
                                 i % 3 == 0 ? "NOTE001" : "MARK001", bookmark);
    a->timestamp = 45000.123456789 + i;
    a->owner = u"Anna M\u00fcller";
    a->markedText = u"the passage that was marked on the page, about sixty characters";
    if (a->isNote()) a->noteText = u"A note of a few words\r\nover two lines.";
    list.push_back(a);
  }
  return list;
}

}  // namespace store_bench
