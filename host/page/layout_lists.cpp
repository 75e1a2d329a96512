// List items: their numbers counted through the list, and a bullet or number left of each
// item's first line.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/page/charset.h"
#include "host/page/layout_flow.h"

namespace host::page {
namespace {

bool IsList(const Node* n) {
  return n->Is(u"ul") || n->Is(u"ol") || n->Is(u"menu") || n->Is(u"dir");
}

// A number attribute (an OL's start, an LI's value), bounded so that counting cannot overflow.
bool NumberAttr(const Node* n, std::u16string_view name, int* out) {
  const std::u16string* v = n->GetAttr(name);
  if (!v) return false;
  std::string s = Utf16ToUtf8(*v);
  char* end = nullptr;
  long k = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *out = static_cast<int>(std::clamp(k, -1000000000L, 1000000000L));
  return true;
}

std::u16string Roman(int n) {
  static constexpr std::pair<int, std::u16string_view> kDigits[] = {
      {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
      {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  std::u16string r;
  for (const auto& [value, digits] : kDigits)
    while (n >= value) {
      r += digits;
      n -= value;
    }
  return r;
}

std::u16string Alpha(int n) {
  std::u16string r;
  for (; n > 0; n = (n - 1) / 26) r.insert(r.begin(), static_cast<char16_t>(u'a' + (n - 1) % 26));
  return r;
}

// Letters and roman numerals have none for zero or less, nor roman ones past 3999: decimal then.
std::u16string MarkerText(ListStyle style, int n) {
  std::u16string r;
  switch (style) {
    case ListStyle::None:
      return r;
    case ListStyle::Disc:
      return u"\u2022";
    case ListStyle::Circle:
      return u"\u25E6";
    case ListStyle::Square:
      return u"\u25AA";
    case ListStyle::LowerAlpha:
    case ListStyle::UpperAlpha:
      r = n > 0 ? Alpha(n) : u"";
      break;
    case ListStyle::LowerRoman:
    case ListStyle::UpperRoman:
      r = n > 0 && n < 4000 ? Roman(n) : u"";
      break;
    case ListStyle::Decimal:
      break;
  }
  if (style == ListStyle::UpperAlpha || style == ListStyle::UpperRoman)
    for (char16_t& c : r) c = static_cast<char16_t>(c - 32);
  if (r.empty()) {
    std::string d = std::to_string(n);
    r.assign(d.begin(), d.end());
  }
  return r + u".";
}

}  // namespace

void Layout::Flow::OpenList(Node* n) {
  if (!IsList(n)) return;
  int start = 1;
  if (n->Is(u"ol")) NumberAttr(n, u"start", &start);
  counters_.push_back(start - 1);
}

void Layout::Flow::CloseList(Node* n) {
  if (IsList(n) && !counters_.empty()) counters_.pop_back();
}

// The item's number counts on in its list; its marker waits for the item's first line.
void Layout::Flow::StartItem(Node* n, const ComputedStyle& s, std::uint32_t si) {
  int number = 1;
  if (!counters_.empty()) {
    int& c = counters_.back();
    if (int v; NumberAttr(n, u"value", &v)) c = v - 1;
    if (c < 1000000000) ++c;
    number = c;
  }
  std::u16string text = MarkerText(s.listStyle, number);
  if (!text.empty()) markers_.push_back({text + u" ", BlockOf().x, si, n});
}

void Layout::Flow::PlaceMarkers(double baseline) {
  for (const PendingMarker& m : markers_) {
    double w = out_.fonts_.Width(m.text, FontOf(out_.StyleAt(m.style)));
    out_.markers_.push_back({m.right - w, baseline, m.text, m.style});
  }
  markers_.clear();
}

// An item that showed no line shows no marker; the next item's line is not its.
void Layout::Flow::EndItem(const Node* n) {
  std::erase_if(markers_, [n](const PendingMarker& m) { return m.item == n; });
}

}  // namespace host::page
