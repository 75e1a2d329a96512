// The marking walk for many stretches at once.
#include "marking/stretch_batch.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "marking/markup_scan.h"
#include "marking/strip_text.h"

namespace {

// Where tags can go between the counted characters of the markup. Gap p lies before character p
// (1-based); gap T+1 follows the last one.
class GapMap {
 public:
  explicit GapMap(std::u16string_view h) : size_(h.size()) {
    if (h.size() > UINT32_MAX) throw ComError(E_FAIL, "the body's markup is too long to mark");
    // One entry per character: reserved, not doubled (the markup bounds the count).
    at_.reserve(h.size());
    shown_.reserve(h.size());
    MarkupScanner scan(h);
    while (!scan.AtEnd()) {
      const MarkupPiece p = scan.Next();
      if (p.kind == MarkupPiece::Tag || p.kind == MarkupPiece::Comment) {
        const std::size_t gap = at_.size() + 1;
        if (firstTag_.empty() || firstTag_.back().first != gap) firstTag_.push_back({gap, p.begin});
      } else if (p.kind == MarkupPiece::Text || p.kind == MarkupPiece::Shown) {
        for (std::size_t i = p.begin; i < p.end; ++i) {
          if (h[i] == u'\r' || h[i] == u'\n') continue;
          at_.push_back(static_cast<std::uint32_t>(i));
          shown_.push_back(p.kind == MarkupPiece::Shown);
        }
      }
    }
  }
  std::size_t count() const { return at_.size(); }
  // Character p is in content that cannot hold a tag (XMP, PLAINTEXT).
  bool shown(std::size_t p) const { return shown_[p - 1]; }
  // Where character p begins; the end of the markup for gap T+1.
  std::size_t before(std::size_t p) const { return p <= at_.size() ? at_[p - 1] : size_; }
  // Gaps that hold tags of the markup, ascending, with where their first tag begins.
  const std::vector<std::pair<std::size_t, std::size_t>>& tagged() const { return firstTag_; }

 private:
  std::size_t size_;
  std::vector<std::uint32_t> at_;
  std::vector<bool> shown_;
  std::vector<std::pair<std::size_t, std::size_t>> firstTag_;
};

// The tags inserted into one gap: a stretch closes before everything in it and opens after it.
struct GapTags {
  std::size_t closeAt = 0, openAt = 0;  // where the markup's own tags begin and end
  bool tagged = false;
  std::vector<std::uint32_t> closes;  // the last one added comes first
  std::vector<std::uint32_t> opens;
  bool HoldsTags() const { return tagged || !closes.empty() || !opens.empty(); }
};

// One walk of InsertStretchTags, told by gaps: stretch k over characters s..e opens before s
// and closes after e (unless that character is in content that cannot hold a tag), and in each
// gap between its characters that holds a tag at its turn, it closes before the gap's tags
// and opens again after them.
class Placement {
 public:
  explicit Placement(const GapMap& map) : map_(map) {
    for (auto [gap, first] : map.tagged()) {
      GapTags& g = gaps_.emplace_hint(gaps_.end(), gap, Fresh(gap))->second;
      g.tagged = true;
      g.closeAt = first;
    }
  }

  void Place(std::uint32_t k, std::size_t s, std::size_t l) {
    const std::size_t n = map_.count();
    if (l == 0 || s < 1 || s > n) return;
    const std::size_t e = std::min(n, s + l - 1);
    for (auto it = gaps_.upper_bound(s); it != gaps_.end() && it->first <= e; ++it) {
      const std::size_t p = it->first;
      if (!it->second.HoldsTags()) continue;
      if (!map_.shown(p - 1)) it->second.closes.push_back(k);
      if (!map_.shown(p)) it->second.opens.push_back(k);
    }
    if (!map_.shown(s)) Gap(s).opens.push_back(k);
    if (!map_.shown(e)) Gap(e + 1).closes.push_back(k);
  }

  std::u16string Write(std::u16string_view h, const std::vector<Stretch>& stretches) const {
    // A page's markup is megabytes: grown by doubling, it would take up to twice its size.
    std::size_t size = h.size();
    for (const auto& [p, g] : gaps_) {
      for (std::uint32_t k : g.closes) size += stretches[k].close.size();
      for (std::uint32_t k : g.opens) size += stretches[k].open.size();
    }
    std::u16string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const auto& [p, g] : gaps_) {
      if (g.closes.empty() && g.opens.empty()) continue;
      out.append(h.substr(copied, g.closeAt - copied));
      for (auto k = g.closes.rbegin(); k != g.closes.rend(); ++k) out.append(stretches[*k].close);
      out.append(h.substr(g.closeAt, g.openAt - g.closeAt));
      for (std::uint32_t k : g.opens) out.append(stretches[k].open);
      copied = g.openAt;
    }
    out.append(h.substr(copied));
    return out;
  }

 private:
  GapTags Fresh(std::size_t gap) const {
    GapTags g;
    g.closeAt = g.openAt = map_.before(gap);
    return g;
  }
  GapTags& Gap(std::size_t gap) {
    auto it = gaps_.lower_bound(gap);
    if (it == gaps_.end() || it->first != gap) it = gaps_.emplace_hint(it, gap, Fresh(gap));
    return it->second;
  }

  const GapMap& map_;
  std::map<std::size_t, GapTags> gaps_;
};

}  // namespace

std::u16string InsertStretchesTags(std::u16string_view html,
                                   const std::vector<Stretch>& stretches) {
  const GapMap map(html);
  Placement placement(map);
  for (std::size_t k = 0; k < stretches.size(); ++k)
    placement.Place(static_cast<std::uint32_t>(k), stretches[k].s, stretches[k].l);
  return placement.Write(html, stretches);
}

void StretchBatch::Add(std::int32_t number, const std::u16string& open, const std::u16string& close,
                       IHTMLTxtRange* range) {
  // A counter made now holds the markup of the range's own body.
  const bool made = !counter_;
  const RangeStretch at = MeasureRange(range, &counter_);
  ComPtr<IUnknown> identity = at.bodyElement.Query<IUnknown>();
  if (bodyIdentity_ && identity.Get() == bodyIdentity_.Get()) {
    stretches_.push_back({at.s, at.l, open, close});
    numbers_.push_back(number);
    return;
  }
  std::unique_ptr<MarkupCounter> measured;
  if (made) measured.swap(counter_);
  Flush();
  std::optional<std::u16string> known;
  if (measured) known = MarkupCounter::Take(std::move(measured));
  WrapStretch(at, open, close, std::move(known));
  counter_.reset();
  body_ = at.body;
  bodyElement_ = at.bodyElement;
  bodyIdentity_ = identity;
}

void StretchBatch::Flush(const std::function<bool(std::int32_t)>& keep) {
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < stretches_.size(); ++i)
    if (!keep || keep(numbers_[i])) stretches.push_back(std::move(stretches_[i]));
  stretches_.clear();
  numbers_.clear();
  counter_.reset();
  if (stretches.empty()) return;
  body_->moveToElementText(bodyElement_.Get());
  // The body's markup is gone before the paste: only the rewritten one is kept through it.
  const std::u16string rewritten =
      InsertStretchesTags(StripMarkupLineBreaks(body_->get_htmlText()), stretches);
  body_->put_text(u"");
  body_->pasteHTML(rewritten);
}
