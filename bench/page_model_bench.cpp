// Page model costs on a 1 MB page: load, htmlText, findText, paste with inserted tags against a
// parse.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <optional>
#include <string>

#include "host/page/page.h"

namespace {

using host::page::Page;

// A page of about 1 MB with the usual mix: paragraphs, inline markup,
// references, lists, tables, comments and scripts.
const std::string& OneMegabytePage() {
  // The page is built once, on the first call, and every benchmark reuses it, so building it is
  // never timed.
  static const std::string html = [] {
    std::string s =
        "<html><head><title>Bench</title><style>p { margin: 4px }</style></head><body>\n";
    int i = 0;
    // The loop stops at the first section that takes the string to 1,048,576 bytes or more, so the
    // page ends a little over 1 MB plus the closing paragraph.
    while (s.size() < 1024 * 1024) {
      std::string n = std::to_string(i++);
      s += "<h2>Section " + n +
           "</h2>\n<p>The quick <b>brown</b> fox &amp; the <i>lazy <u>dog</u></i> "
           "number " +
           n +
           " jump over&nbsp;the fence, caf&eacute; &lt;ok&gt;.\n  More text follows "
           "<a href=\"page" +
           n + ".html?a=1&amp;b=2\">link " + n +
           "</a> and ends.</p>\n"
           "<ul><li>item one<li>item <span class=x>two</span></ul>\n"
           "<!-- comment " +
           n + " -->\n<table><tr><td>cell " + n + "</td><td>value</td></tr></table>\n";
      // i is already incremented here, so a script follows every twentieth section: when n is
      // "19", i is 20.
      if (i % 20 == 0) s += "<script>var x" + n + " = 1 < 2;</script>\n";
    }
    // The needle comes after every section, so a search for it walks nearly the whole body;
    // BM_FindTextNearEnd asks for it in different case and skips with an error if findText with
    // flags 0 does not match it.
    s += "<p>The final needle phrase sits here.</p></body></html>";
    return s;
  }();
  return html;
}

// Each call makes a new range over the whole body.
ComPtr<IHTMLTxtRange> BodyRange(const Page& p) {
  return p.document()->get_body().Query<IHTMLBodyElement>()->createTextRange();
}

void BM_Load1MB(benchmark::State& state) {
  for (auto _ : state) {
    Page p = Page::Load(OneMegabytePage(), u"file:///bench.html");
    p.SetViewport(1024, 768);
    // DoNotOptimize keeps the content height read, so the timed work runs from parse through
    // viewport to layout.
    benchmark::DoNotOptimize(p.object().layout().contentHeight());
  }
  // Iterations times page size, so the report shows load throughput in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(OneMegabytePage().size()));
}
BENCHMARK(BM_Load1MB)->Unit(benchmark::kMillisecond);

void BM_HtmlTextOfBody(benchmark::State& state) {
  Page p = Page::Load(OneMegabytePage(), u"file:///bench.html");
  // The range is made once, so each iteration times only get_htmlText on the same unchanged page.
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  for (auto _ : state) benchmark::DoNotOptimize(r->get_htmlText());
}
BENCHMARK(BM_HtmlTextOfBody)->Unit(benchmark::kMillisecond);

void BM_FindTextNearEnd(benchmark::State& state) {
  Page p = Page::Load(OneMegabytePage(), u"file:///bench.html");
  for (auto _ : state) {
    // A new range each time, because findText moves the range onto its match and a reused one
    // would search on from there.
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    if (!r->findText(u"final NEEDLE phrase", 0, 0)) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_FindTextNearEnd)->Unit(benchmark::kMillisecond);

// The system's rewrite: the body's HTML with one SPAN pair inserted, pasted
// back after emptying the body. forceParse spoils the kept nodes first.
void Paste(benchmark::State& state, bool forceParse, bool thenText = false) {
  // Totals of the model's paste statistics over all iterations; each page is fresh, so its stats
  // cover one paste.
  std::uint64_t fast = 0, parsed = 0;
  std::optional<Page> page;
  for (auto _ : state) {
    state.PauseTiming();
    // Loading and freeing the page stay outside the measured time.
    page.reset();
    page.emplace(Page::Load(OneMegabytePage(), u"file:///bench.html"));
    Page& p = *page;
    ComPtr<IHTMLTxtRange> d = BodyRange(p);
    std::u16string h = d->get_htmlText();
    // The closing tag goes in first, 9 characters on, past "jump over", so inserting the opening
    // tag at the earlier offset does not shift it; the result is a SPAN around "jump over".
    std::size_t at = h.find(u"jump over");
    h.insert(at + 9, u"</SPAN>");
    h.insert(at, u"<SPAN class=\"MARK001\" id=s1>");
    state.ResumeTiming();
    // Only emptying the body and pasting the rewritten HTML are timed.
    d->put_text(u"");
    if (forceParse) p.model().Mutated();
    d->pasteHTML(h);
    // The text model is rebuilt on its next use; this variant counts it.
    if (thenText) benchmark::DoNotOptimize(d->get_text());
    state.PauseTiming();
    // The counters show which way each paste went: fast or parsed.
    fast += p.model().pasteStats().fast;
    parsed += p.model().pasteStats().parsed;
    state.ResumeTiming();
  }
  state.counters["fast"] = static_cast<double>(fast);
  state.counters["parsed"] = static_cast<double>(parsed);
}
// Four variants: nodes kept or spoiled, each with and without the text rebuild.
void BM_PasteWithInsertedTags(benchmark::State& state) { Paste(state, false); }
void BM_PasteFullParse(benchmark::State& state) { Paste(state, true); }
void BM_PasteWithInsertedTagsThenText(benchmark::State& state) { Paste(state, false, true); }
void BM_PasteFullParseThenText(benchmark::State& state) { Paste(state, true, true); }
BENCHMARK(BM_PasteWithInsertedTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteWithInsertedTagsThenText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFullParseThenText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFullParse)->Unit(benchmark::kMillisecond);

// Each iteration loads the markup and reads its body text and layout height; peak memory is read
// once after the loop.
void Hostile(benchmark::State& state, const std::string& html) {
  for (auto _ : state) {
    Page p = Page::Load(html, u"file:///hostile.html");
    benchmark::DoNotOptimize(p.BodyText().size());
    benchmark::DoNotOptimize(p.object().layout().contentHeight());
  }
  rusage ru{};
  // The peak covers the whole process so far, not only this benchmark; ru_maxrss is taken as
  // kilobytes, so dividing by 1024 gives MB.
  getrusage(RUSAGE_SELF, &ru);
  state.counters["maxrss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
void BM_Hostile100KBUnclosedSpans(benchmark::State& state) {
  std::string s;
  while (s.size() < 100 * 1024) s += "<span>";
  Hostile(state, s + "end");
}
void BM_Hostile100kNestedItalics(benchmark::State& state) {
  std::string s;
  // 100,000 unclosed tags nest the text 100,000 deep.
  for (int i = 0; i < 100000; ++i) s += "<i>";
  Hostile(state, s + "deep");
}
// One element with N attributes (arg), as a hostile page writes them.
void BM_HostileAttributesOnOneElement(benchmark::State& state) {
  std::string s = "<body><div";
  // With arg 50,000 the div gets a0=0 through a49999=49999.
  for (int i = 0; i < state.range(0); ++i) s += " a" + std::to_string(i) + "=" + std::to_string(i);
  Hostile(state, s + ">end</div></body>");
}
// One iteration for each argument.
BENCHMARK(BM_HostileAttributesOnOneElement)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Hostile100KBUnclosedSpans)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Hostile100kNestedItalics)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
