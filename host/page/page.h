// The host's own handle on a page: loading, view state, events and selection for the browser and
// tests.
#pragma once

#include <string>
#include <string_view>

#include "host/page/page_objects.h"
#include "host/page/painter.h"

namespace host::page {

class Page {
 public:
  // Bytes as served; contentType may carry the HTTP charset parameter.
  static Page Load(std::string_view bytes, std::u16string url, std::string_view contentType = {});
  // Throws ComError when the file cannot be read.
  static Page LoadFile(const std::string& path);
  explicit Page(ComPtr<DocumentObject> d) : doc_(std::move(d)) {}

  ComPtr<IHTMLDocument2> document() const { return ComPtr<IHTMLDocument2>(doc_.Get()); }
  ComPtr<IHTMLDocument3> document3() const { return ComPtr<IHTMLDocument3>(doc_.Get()); }
  Document& model() const { return doc_->doc(); }
  DocumentObject& object() const { return *doc_; }

  void SetViewport(int width, int height);
  void SetScreenOrigin(LONG left, LONG top);
  void SetWindow(HWND hwnd) {
    doc_->hwnd = hwnd;
    doc_->doc().ShowIn(hwnd);
  }
  // Fires to the document's handlers; "scroll" and "unload" go to the window's.
  void FireEvent(const EventInit& init) const;
  // Selects body text between two positions of the text model.
  void Select(std::size_t start, std::size_t end) const { doc_->SetSelection(start, end); }
  std::u16string BodyText() const { return doc_->doc().Text().text(); }
  std::u16string BodyHtml() const;
  // Lays out and draws the view (viewport size, scroll position, selection).
  void Paint(Painter& painter) const;
  // False when the file cannot be written.
  bool PaintToPng(const std::string& path) const;

 private:
  ComPtr<DocumentObject> doc_;
};

}  // namespace host::page
