// The page interfaces that the system calls: document, window, elements, ranges, style sheets.
#pragma once

#include <string>

#include "platform/com.h"

// Interfaces the system calls answer values and throw ComError on failure.
// IOleWindow is the exception: the system also implements it (through its
// band objects), so it keeps result codes.

struct IHTMLElement;
struct IHTMLDocument2;
struct IHTMLTxtRange;
struct IHTMLStyleSheet;

struct IOleWindow : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000114-0000-0000-C000-000000000046}");
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

struct IHTMLRect : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F4A3-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual LONG get_left() = 0;
  virtual LONG get_top() = 0;
  virtual LONG get_right() = 0;
  virtual LONG get_bottom() = 0;

 protected:
  ~IHTMLRect() = default;
};

// A live list of elements in document order.
struct IHTMLElementCollection : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F21F-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual LONG get_length() = 0;
  // The element at index (IHTMLElement behind IDispatch); null past the end.
  virtual ComPtr<IDispatch> item(LONG index) = 0;
  // An IEnumVARIANT over the items, each a VT_DISPATCH.
  virtual ComPtr<IUnknown> get__newEnum() = 0;

 protected:
  ~IHTMLElementCollection() = default;
};

struct IHTMLElement : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_id() = 0;
  virtual void put_id(const std::u16string& v) = 0;
  virtual std::u16string get_className() = 0;
  virtual void put_className(const std::u16string& v) = 0;
  // Upper case for known tags; unknown tags as written.
  virtual std::u16string get_tagName() = 0;
  // Null for the root element.
  virtual ComPtr<IHTMLElement> get_parentElement() = 0;
  virtual std::u16string get_innerHTML() = 0;
  virtual void put_innerHTML(const std::u16string& html) = 0;
  virtual std::u16string get_outerHTML() = 0;
  virtual void put_outerHTML(const std::u16string& html) = 0;
  virtual std::u16string get_innerText() = 0;
  // Empty text when the attribute is absent.
  virtual std::u16string getAttribute(const std::u16string& name) = 0;
  virtual void setAttribute(const std::u16string& name, const std::u16string& value) = 0;
  virtual void scrollIntoView(bool alignToTop) = 0;
  virtual ComPtr<IDispatch> get_document() = 0;

 protected:
  ~IHTMLElement() = default;
};

struct IHTMLElement2 : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F434-98B5-11CF-BB82-00AA00BDCE0B}");
  // Relative to the view, in pixels.
  virtual ComPtr<IHTMLRect> getBoundingClientRect() = 0;
  virtual LONG get_scrollLeft() = 0;
  virtual void put_scrollLeft(LONG v) = 0;
  virtual LONG get_scrollTop() = 0;
  virtual void put_scrollTop(LONG v) = 0;
  virtual LONG get_scrollWidth() = 0;
  virtual LONG get_scrollHeight() = 0;

 protected:
  ~IHTMLElement2() = default;
};

struct IHTMLBodyElement : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F1D8-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual ComPtr<IHTMLTxtRange> createTextRange() = 0;

 protected:
  ~IHTMLBodyElement() = default;
};

struct IHTMLMetaElement : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F203-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_name() = 0;
  virtual std::u16string get_content() = 0;
  virtual std::u16string get_httpEquiv() = 0;

 protected:
  ~IHTMLMetaElement() = default;
};

// A stretch of the page's text between two positions.
struct IHTMLTxtRange : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F220-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_htmlText() = 0;
  virtual std::u16string get_text() = 0;
  // Replaces the covered content by plain text.
  virtual void put_text(const std::u16string& text) = 0;
  // The element that encloses the whole range.
  virtual ComPtr<IHTMLElement> parentElement() = 0;
  virtual ComPtr<IHTMLTxtRange> duplicate() = 0;
  virtual void pasteHTML(const std::u16string& html) = 0;
  virtual void moveToElementText(IHTMLElement* element) = 0;
  // how: "StartToStart", "StartToEnd", "EndToStart" or "EndToEnd".
  virtual void setEndPoint(const std::u16string& how, IHTMLTxtRange* source) = 0;
  // Answers -1, 0 or 1.
  virtual LONG compareEndPoints(const std::u16string& how, IHTMLTxtRange* source) = 0;
  // flags: 2 whole word, 4 match case. False leaves the range as it was.
  virtual bool findText(const std::u16string& text, LONG count, LONG flags) = 0;
  virtual std::u16string getBookmark() = 0;
  // False, with the range unchanged, unless the bookmark finds its own text.
  virtual bool moveToBookmark(const std::u16string& bookmark) = 0;
  virtual void collapse(bool toStart) = 0;
  virtual bool isEqual(IHTMLTxtRange* other) = 0;
  // Makes this range the document's selection.
  virtual void select() = 0;

 protected:
  ~IHTMLTxtRange() = default;
};

struct IHTMLSelectionObject : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F25A-98B5-11CF-BB82-00AA00BDCE0B}");
  // A new IHTMLTxtRange over the selection (behind IDispatch).
  virtual ComPtr<IDispatch> createRange() = 0;
  virtual void empty() = 0;
  // "Text" or "None".
  virtual std::u16string get_type() = 0;

 protected:
  ~IHTMLSelectionObject() = default;
};

struct IHTMLRuleStyle : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F3CF-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_cssText() = 0;
  // Replaces the whole declaration block.
  virtual void put_cssText(const std::u16string& css) = 0;

 protected:
  ~IHTMLRuleStyle() = default;
};

struct IHTMLStyleSheetRule : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F357-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_selectorText() = 0;
  virtual ComPtr<IHTMLRuleStyle> get_style() = 0;

 protected:
  ~IHTMLStyleSheetRule() = default;
};

struct IHTMLStyleSheetRulesCollection : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F2E5-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual LONG get_length() = 0;
  virtual ComPtr<IHTMLStyleSheetRule> item(LONG index) = 0;

 protected:
  ~IHTMLStyleSheetRulesCollection() = default;
};

struct IHTMLStyleSheet : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F2E3-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual std::u16string get_title() = 0;
  virtual void put_title(const std::u16string& title) = 0;
  virtual std::u16string get_href() = 0;
  virtual ComPtr<IHTMLStyleSheetRulesCollection> get_rules() = 0;
  // index -1 appends; answers the new rule's index.
  virtual LONG addRule(const std::u16string& selector, const std::u16string& style, LONG index) = 0;

 protected:
  ~IHTMLStyleSheet() = default;
};

struct IHTMLStyleSheetsCollection : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F37E-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual LONG get_length() = 0;
  // The sheet at index (IHTMLStyleSheet behind IDispatch); null past the end.
  virtual ComPtr<IDispatch> item(LONG index) = 0;
  virtual ComPtr<IUnknown> get__newEnum() = 0;

 protected:
  ~IHTMLStyleSheetsCollection() = default;
};

struct IHTMLEventObj : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F32D-98B5-11CF-BB82-00AA00BDCE0B}");
  // The event's name without "on": "mouseup", "keypress", "scroll", ...
  virtual std::u16string get_type() = 0;
  virtual ComPtr<IHTMLElement> get_srcElement() = 0;
  // 1 left, 2 right, 4 middle.
  virtual LONG get_button() = 0;
  virtual bool get_altKey() = 0;
  virtual bool get_ctrlKey() = 0;
  virtual bool get_shiftKey() = 0;
  virtual LONG get_keyCode() = 0;
  virtual LONG get_screenX() = 0;
  virtual LONG get_screenY() = 0;
  virtual LONG get_clientX() = 0;
  virtual LONG get_clientY() = 0;

 protected:
  ~IHTMLEventObj() = default;
};

struct IHTMLWindow2 : IDispatch {
  static constexpr IID kIID = MakeGuid("{332C4427-26CB-11D0-B483-00C04FD90119}");
  virtual ComPtr<IHTMLDocument2> get_document() = 0;
  virtual ComPtr<IHTMLEventObj> get_event() = 0;

 protected:
  ~IHTMLWindow2() = default;
};

struct IHTMLWindow3 : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F4AE-98B5-11CF-BB82-00AA00BDCE0B}");
  // name with "on": "onscroll", "onunload". Handlers get the event object as
  // their first argument.
  virtual bool attachEvent(const std::u16string& name, IDispatch* handler) = 0;
  virtual void detachEvent(const std::u16string& name, IDispatch* handler) = 0;
  // Screen position of the document's view.
  virtual LONG get_screenLeft() = 0;
  virtual LONG get_screenTop() = 0;

 protected:
  ~IHTMLWindow3() = default;
};

struct IHTMLDocument2 : IDispatch {
  static constexpr IID kIID = MakeGuid("{332C4425-26CB-11D0-B483-00C04FD90119}");
  virtual ComPtr<IHTMLElement> get_body() = 0;
  virtual ComPtr<IHTMLWindow2> get_parentWindow() = 0;
  virtual ComPtr<IHTMLSelectionObject> get_selection() = 0;
  virtual ComPtr<IHTMLStyleSheetsCollection> get_styleSheets() = 0;
  // An empty url makes an empty sheet; index -1 appends it after all others.
  virtual ComPtr<IHTMLStyleSheet> createStyleSheet(const std::u16string& url, LONG index) = 0;
  virtual std::u16string get_title() = 0;
  virtual std::u16string get_URL() = 0;
  virtual std::u16string get_charset() = 0;

 protected:
  ~IHTMLDocument2() = default;
};

struct IHTMLDocument3 : IDispatch {
  static constexpr IID kIID = MakeGuid("{3050F485-98B5-11CF-BB82-00AA00BDCE0B}");
  // Case-insensitive tag name; "*" for all elements.
  virtual ComPtr<IHTMLElementCollection> getElementsByTagName(const std::u16string& tag) = 0;
  // Elements whose name attribute or id equals name, in document order.
  virtual ComPtr<IHTMLElementCollection> getElementsByName(const std::u16string& name) = 0;
  virtual ComPtr<IHTMLElement> getElementById(const std::u16string& id) = 0;
  virtual ComPtr<IHTMLElement> get_documentElement() = 0;
  // name with "on": "onkeypress", "onmouseup", "onmouseover", "onmouseout".
  virtual bool attachEvent(const std::u16string& name, IDispatch* handler) = 0;
  virtual void detachEvent(const std::u16string& name, IDispatch* handler) = 0;

 protected:
  ~IHTMLDocument3() = default;
};
