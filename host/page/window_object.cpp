// The document's window, its selection object, event objects and rectangles.
#include "host/page/page_objects.h"

namespace host::page {
namespace {

// One window per document, held by the document's object cache; every member reads from or
// forwards to the owning DocumentObject.
class WindowObject final : public IHTMLWindow2, public IHTMLWindow3, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  WindowObject(DocumentObject* d, const void* key)
      : PageObjectBase(d, ObjectKind::Window, key, static_cast<IHTMLWindow2*>(this)) {}
  ComPtr<IHTMLDocument2> get_document() override { return ComPtr<IHTMLDocument2>(doc_.Get()); }
  ComPtr<IHTMLEventObj> get_event() override { return doc_->currentEvent(); }
  // Both attach and detach pass true as the first argument, so a handler attached here is found by
  // detachEvent.
  bool attachEvent(const std::u16string& name, IDispatch* handler) override {
    return doc_->Attach(true, name, handler);
  }
  void detachEvent(const std::u16string& name, IDispatch* handler) override {
    doc_->Detach(true, name, handler);
  }
  LONG get_screenLeft() override { return doc_->screenLeft; }
  LONG get_screenTop() override { return doc_->screenTop; }

 private:
  // The private destructor leaves reference counting as the only way these objects end.
  ~WindowObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLWindow2::kIID)
      return static_cast<IHTMLWindow2*>(this);
    if (riid == IHTMLWindow3::kIID) return static_cast<IHTMLWindow3*>(this);
    return nullptr;
  }
};

class SelectionObject final : public IHTMLSelectionObject, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  SelectionObject(DocumentObject* d, const void* key)
      : PageObjectBase(d, ObjectKind::Selection, key, static_cast<IHTMLSelectionObject*>(this)) {}
  ComPtr<IDispatch> createRange() override {
    // Asks for the text model before reading the selection's positions, as every range method does
    // through Current.
    doc_->doc().Text();
    LiveRange& s = doc_->selection();
    // The new range copies the positions only, without root-edge flags; it is clamped on first
    // use.
    auto* r = new TextRangeObject(doc_.Get(), s.start, s.end);
    return ComPtr<IDispatch>(static_cast<IDispatch*>(r));
  }
  void empty() override { doc_->ClearSelection(); }
  std::u16string get_type() override {
    doc_->doc().Text();
    LiveRange& s = doc_->selection();
    // A collapsed or cleared selection reports "None": after Select(7, 9) the type is "Text",
    // after empty() it is "None".
    return doc_->selectionActive() && s.end > s.start ? u"Text" : u"None";
  }

 private:
  ~SelectionObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLSelectionObject::kIID)
      return static_cast<IHTMLSelectionObject*>(this);
    return nullptr;
  }
};

class EventObject final : public IHTMLEventObj {
  PAGE_DISPATCH_BOILERPLATE
 public:
  // The source element is resolved once here, and the event fields are copied, so later changes to
  // the caller's EventInit do not show.
  EventObject(DocumentObject* d, const EventInit& init) : init_(init) {
    src_ = d->ElementFor(init.target);
  }
  std::u16string get_type() override { return init_.type; }
  ComPtr<IHTMLElement> get_srcElement() override { return src_; }
  LONG get_button() override { return init_.button; }
  bool get_altKey() override { return init_.alt; }
  bool get_ctrlKey() override { return init_.ctrl; }
  bool get_shiftKey() override { return init_.shift; }
  LONG get_keyCode() override { return init_.keyCode; }
  LONG get_screenX() override { return init_.screenX; }
  LONG get_screenY() override { return init_.screenY; }
  LONG get_clientX() override { return init_.clientX; }
  LONG get_clientY() override { return init_.clientY; }

 private:
  ~EventObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLEventObj::kIID)
      return static_cast<IHTMLEventObj*>(this);
    return nullptr;
  }
  EventInit init_;
  ComPtr<IHTMLElement> src_;
};

class RectObject final : public IHTMLRect {
  PAGE_DISPATCH_BOILERPLATE
 public:
  // Stores the four values as given, with no check that left <= right or top <= bottom.
  RectObject(LONG l, LONG t, LONG r, LONG b) : l_(l), t_(t), r_(r), b_(b) {}
  LONG get_left() override { return l_; }
  LONG get_top() override { return t_; }
  LONG get_right() override { return r_; }
  LONG get_bottom() override { return b_; }

 private:
  ~RectObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLRect::kIID)
      return static_cast<IHTMLRect*>(this);
    return nullptr;
  }
  LONG l_, t_, r_, b_;
};

}  // namespace

ComPtr<IHTMLWindow2> MakeWindow(DocumentObject* d) {
  // Cached under the document's own pointer, so each call for one document yields the same window
  // object.
  return CachedObject<WindowObject, IHTMLWindow2>(d, ObjectKind::Window, d);
}

ComPtr<IHTMLSelectionObject> MakeSelection(DocumentObject* d) {
  // Cached like the window, so every get_selection call returns the same object.
  return CachedObject<SelectionObject, IHTMLSelectionObject>(d, ObjectKind::Selection, d);
}

ComPtr<IHTMLEventObj> MakeEvent(DocumentObject* d, const EventInit& init) {
  // Events and rectangles, unlike the window and selection, are made fresh on each call.
  return ComPtr<IHTMLEventObj>(new EventObject(d, init));
}

ComPtr<IHTMLRect> MakeRect(LONG left, LONG top, LONG right, LONG bottom) {
  return ComPtr<IHTMLRect>(new RectObject(left, top, right, bottom));
}

}  // namespace host::page
