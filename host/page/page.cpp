// Loading pages and driving their view state.
#include "host/page/page.h"

#include <fstream>
#include <sstream>

#include "host/page/charset.h"
#include "host/page/serializer.h"

namespace host::page {

// Builds the Document from the raw bytes, URL and content type, then wraps it in a DocumentObject
// that the returned Page holds through a ComPtr.
Page Page::Load(std::string_view bytes, std::u16string url, std::string_view contentType) {
  auto doc = std::make_unique<Document>(bytes, std::move(url), contentType);
  return Page(ComPtr<DocumentObject>(new DocumentObject(std::move(doc))));
}

Page Page::LoadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened throws ComError with E_FAIL and the path in its message, rather
  // than loading an empty page.
  if (!f) throw ComError(E_FAIL, "cannot read " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  return Load(ss.str(), u"file://" + Utf8ToUtf16(path));
}

// Widths and heights below 1 become 1, so a zero or negative size still leaves a one-pixel view.
// ClampScroll runs after both sizes are set, so the scroll position is fitted to the new size.
void Page::SetViewport(int width, int height) {
  doc_->viewportWidth = std::max(1, width);
  doc_->viewportHeight = std::max(1, height);
  doc_->ClampScroll();
}

void Page::SetScreenOrigin(LONG left, LONG top) {
  doc_->screenLeft = left;
  doc_->screenTop = top;
}

void Page::FireEvent(const EventInit& init) const {
  // "scroll", "unload" and "load" are fired with the window flag set; every other type goes to the
  // document's handlers.
  bool window = init.type == u"scroll" || init.type == u"unload" || init.type == u"load";
  doc_->Fire(window, init);
}

std::u16string Page::BodyHtml() const { return InnerHtml(doc_->doc().body()); }

void Page::Paint(Painter& painter) const {
  DocumentObject& d = *doc_;
  const TextModel& tm = d.doc().Text();
  std::size_t s = 0, e = 0;
  // With no active selection, s and e stay 0, which paints an empty selection. Otherwise both ends
  // are clamped to the text model's size before painting.
  if (d.selectionActive()) {
    s = std::min(d.selection().start, tm.size());
    e = std::min(d.selection().end, tm.size());
  }
  d.layout().Paint(painter, d.scrollX, d.scrollY, d.viewportWidth, d.viewportHeight, s, e);
}

bool Page::PaintToPng(const std::string& path) const {
  // The painter is sized to the current viewport. The result is whatever WritePng answers.
  CairoPainter painter(doc_->viewportWidth, doc_->viewportHeight);
  Paint(painter);
  return painter.WritePng(path);
}

}  // namespace host::page
