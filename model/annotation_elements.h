// The elements of an annotation in a document: those named "s" and its number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/page.h"

// The name the annotation's elements carry as id.
std::u16string AnnotationElementName(std::int32_t number);

// Visits the items of getElementsByName("s" N) through a fresh enumeration,
// in document order. Raises ComError when the document or the enumeration fails.
void ForEachAnnotationElement(IHTMLDocument3* document, std::int32_t number,
                              const std::function<void(IDispatch*)>& visit);
