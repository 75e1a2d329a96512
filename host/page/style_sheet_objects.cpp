// COM faces of the document's style sheets and their rules.
#include "host/page/page_objects.h"

namespace host::page {
namespace {

// The style face of one rule. It holds the same CssRule that the sheet's rules vector holds, so
// text set here is what the sheet and every other face of that rule read back.
class RuleStyleObject final : public IHTMLRuleStyle, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  RuleStyleObject(DocumentObject* d, const void* key, std::shared_ptr<CssRule> rule)
      : PageObjectBase(d, ObjectKind::RuleStyle, key, static_cast<IHTMLRuleStyle*>(this)),
        rule_(std::move(rule)) {}
  std::u16string get_cssText() override { return rule_->cssText; }
  // The text is normalized before it is stored, so "; color: #FF0000" is stored as "color:
  // #FF0000": the empty piece before the ';' has no colon and is dropped. StyleChanged then tells
  // the document that its styles were edited.
  void put_cssText(const std::u16string& css) override {
    rule_->cssText = NormalizeDeclarations(css);
    doc_->doc().StyleChanged();
  }

 private:
  ~RuleStyleObject() = default;
  // Only IUnknown, IDispatch and the object's own interface are answered; anything else gets null.
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLRuleStyle::kIID)
      return static_cast<IHTMLRuleStyle*>(this);
    return nullptr;
  }
  std::shared_ptr<CssRule> rule_;
};

class RuleObject final : public IHTMLStyleSheetRule, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  RuleObject(DocumentObject* d, const void* key, std::shared_ptr<CssRule> rule)
      : PageObjectBase(d, ObjectKind::Rule, key, static_cast<IHTMLStyleSheetRule*>(this)),
        rule_(std::move(rule)) {}
  std::u16string get_selectorText() override { return rule_->selectorText; }
  // The rule's address is the key here as well, but with the RuleStyle kind, so the rule's style
  // face and the rule's own face do not meet under the same kind.
  ComPtr<IHTMLRuleStyle> get_style() override {
    return CachedObject<RuleStyleObject, IHTMLRuleStyle>(doc_.Get(), ObjectKind::RuleStyle,
                                                         rule_.get(), rule_);
  }

 private:
  ~RuleObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLStyleSheetRule::kIID)
      return static_cast<IHTMLStyleSheetRule*>(this);
    return nullptr;
  }
  std::shared_ptr<CssRule> rule_;
};

class RulesObject final : public IHTMLStyleSheetRulesCollection, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  RulesObject(DocumentObject* d, const void* key, std::shared_ptr<StyleSheet> sheet)
      : PageObjectBase(d, ObjectKind::Rules, key,
                       static_cast<IHTMLStyleSheetRulesCollection*>(this)),
        sheet_(std::move(sheet)) {}
  LONG get_length() override { return static_cast<LONG>(sheet_->rules.size()); }
  // An index outside the rules throws, unlike the sheets collection, which returns null. With two
  // rules, item(2) throws.
  ComPtr<IHTMLStyleSheetRule> item(LONG index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= sheet_->rules.size())
      throw ComError(E_INVALIDARG, "rule index out of range");
    auto& rule = sheet_->rules[static_cast<std::size_t>(index)];
    // The rule's address is the key, not its index, so the face from an earlier item() stays with
    // its rule after addRule shifts it.
    return CachedObject<RuleObject, IHTMLStyleSheetRule>(doc_.Get(), ObjectKind::Rule, rule.get(),
                                                         rule);
  }

 private:
  ~RulesObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch ||
        riid == IHTMLStyleSheetRulesCollection::kIID)
      return static_cast<IHTMLStyleSheetRulesCollection*>(this);
    return nullptr;
  }
  std::shared_ptr<StyleSheet> sheet_;
};

// The face of one StyleSheet, holding it shared with the document's sheet list.
class SheetObject final : public IHTMLStyleSheet, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  SheetObject(DocumentObject* d, const void* key, std::shared_ptr<StyleSheet> sheet)
      : PageObjectBase(d, ObjectKind::Sheet, key, static_cast<IHTMLStyleSheet*>(this)),
        sheet_(std::move(sheet)) {}
  std::u16string get_title() override { return sheet_->title; }
  // This only stores the title. Unlike rule edits, it does not call StyleChanged.
  void put_title(const std::u16string& title) override { sheet_->title = title; }
  std::u16string get_href() override { return sheet_->href; }
  ComPtr<IHTMLStyleSheetRulesCollection> get_rules() override {
    return CachedObject<RulesObject, IHTMLStyleSheetRulesCollection>(doc_.Get(), ObjectKind::Rules,
                                                                     sheet_.get(), sheet_);
  }
  // One call makes one rule. A comma in the selector is kept as written and is not split as
  // ParseStyleSheetText splits it.
  LONG addRule(const std::u16string& selector, const std::u16string& style, LONG index) override {
    // b is npos when the selector is empty or all spaces, tabs, CR or LF. Either case, like a '{'
    // or '}' in it, throws before anything is inserted.
    std::size_t b = selector.find_first_not_of(u" \t\r\n");
    if (b == std::u16string::npos || selector.find_first_of(u"{}") != std::u16string::npos)
      throw ComError(E_INVALIDARG, "bad selector");
    std::size_t e = selector.find_last_not_of(u" \t\r\n");
    auto rule = std::make_shared<CssRule>();
    rule->selectorText = selector.substr(b, e - b + 1);
    rule->cssText = NormalizeDeclarations(style);
    auto& rules = sheet_->rules;
    // A negative index or one past the end appends. In an empty sheet, index -1 gives 0, and the
    // next append gives 1; the caller gets that position back.
    std::size_t at = index < 0 || static_cast<std::size_t>(index) > rules.size()
                         ? rules.size()
                         : static_cast<std::size_t>(index);
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(at), std::move(rule));
    doc_->doc().StyleChanged();
    return static_cast<LONG>(at);
  }

 private:
  ~SheetObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLStyleSheet::kIID)
      return static_cast<IHTMLStyleSheet*>(this);
    return nullptr;
  }
  std::shared_ptr<StyleSheet> sheet_;
};

// No list is held: each call reads the document's current sheets, so a sheet created later is
// counted at once.
class SheetsObject final : public IHTMLStyleSheetsCollection, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  SheetsObject(DocumentObject* d, const void* key)
      : PageObjectBase(d, ObjectKind::Sheets, key, static_cast<IHTMLStyleSheetsCollection*>(this)) {
  }
  LONG get_length() override { return static_cast<LONG>(doc_->doc().sheets().size()); }
  ComPtr<IDispatch> item(LONG index) override {
    auto& sheets = doc_->doc().sheets();
    // Out of range gives null rather than an error.
    if (index < 0 || static_cast<std::size_t>(index) >= sheets.size()) return nullptr;
    ComPtr<IHTMLStyleSheet> s = MakeSheet(doc_.Get(), sheets[static_cast<std::size_t>(index)]);
    return ComPtr<IDispatch>(static_cast<IDispatch*>(s.Get()));
  }
  // The enumerator is filled once, with the sheets there when it is asked for. Sheets added
  // afterwards are not in it.
  ComPtr<IUnknown> get__newEnum() override {
    std::vector<ComPtr<IDispatch>> items;
    for (auto& sheet : doc_->doc().sheets()) {
      ComPtr<IHTMLStyleSheet> s = MakeSheet(doc_.Get(), sheet);
      items.push_back(ComPtr<IDispatch>(static_cast<IDispatch*>(s.Get())));
    }
    return MakeEnumVariant(std::move(items));
  }

 private:
  ~SheetsObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLStyleSheetsCollection::kIID)
      return static_cast<IHTMLStyleSheetsCollection*>(this);
    return nullptr;
  }
};

}  // namespace

ComPtr<IHTMLStyleSheetsCollection> MakeSheets(DocumentObject* d) {
  // There is one collection per document, keyed by the document object.
  return CachedObject<SheetsObject, IHTMLStyleSheetsCollection>(d, ObjectKind::Sheets, d);
}

ComPtr<IHTMLStyleSheet> MakeSheet(DocumentObject* d, std::shared_ptr<StyleSheet> sheet) {
  // The key is read before the shared pointer is moved into the call; after the move, sheet would
  // be empty.
  const void* key = sheet.get();
  return CachedObject<SheetObject, IHTMLStyleSheet>(d, ObjectKind::Sheet, key, std::move(sheet));
}

}  // namespace host::page
