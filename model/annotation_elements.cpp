// Enumerating an annotation's elements.
#include "model/annotation_elements.h"

#include <string>

// Builds "s" followed by the decimal digits of the number, each digit widened to one UTF-16 unit:
// 42 gives "s42" and -3 gives "s-3".
std::u16string AnnotationElementName(std::int32_t number) {
  std::u16string name = u"s";
  for (char c : std::to_string(number)) name += static_cast<char16_t>(c);
  return name;
}

void ForEachAnnotationElement(IHTMLDocument3* document, std::int32_t number,
                              const std::function<void(IDispatch*)>& visit) {
  if (!document) throw ComError(E_POINTER, "no document");
  ComPtr<IHTMLElementCollection> items = document->getElementsByName(AnnotationElementName(number));
  if (!items) throw ComError(E_FAIL, "no element collection");
  ComPtr<IEnumVARIANT> each = items->get__newEnum().Query<IEnumVARIANT>();
  if (!each) throw ComError(E_NOINTERFACE, "no enumeration");
  ThrowIfFailed(each->Reset());
  for (;;) {
    VARIANT item;
    ULONG fetched = 0;
    // Only S_OK, meaning the one asked-for item was fetched, keeps the walk going. S_FALSE at the
    // end, or any failure, ends it without raising. Items that are not non-null dispatch pointers
    // are passed over.
    if (each->Next(1, &item, &fetched) != S_OK) break;
    if (item.vt == VT_DISPATCH && item.pdispVal) visit(item.pdispVal);
  }
}
