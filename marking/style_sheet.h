// The look of marks and notes: CSS from the style records, and the class
// rules in each document's "Marginostyle" sheet.
#pragma once

#include <string>

#include "settings/margino_opts.h"

struct IHTMLDocument2;

inline constexpr const char16_t* kStyleSheetTitle = u"Marginostyle";

std::u16string BuildMarkerCss(const MarkerStyle& style);
std::u16string BuildNoteCss(const NoteStyle& style);

// Installs or replaces the rule for "." + className in the document's
// "Marginostyle" sheet, creating the sheet at the end when it is missing.
// Never raises: a document that refuses keeps what was done.
void SetClassRule(IHTMLDocument2* document, const std::u16string& className,
                  const std::u16string& css);

// The three rules, in the order NOTE001, MARK001, MARK002.
void ApplyStyles(IHTMLDocument2* document, const MarkerStyle& markerStyle,
                 const MarkerStyle& altMarkerStyle, const NoteStyle& noteStyle);
