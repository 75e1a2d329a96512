// One loaded page: its DOM, text model, live ranges, mutations, sheets and event handlers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/page/dom.h"
#include "host/page/image_store.h"
#include "host/page/markup_index.h"
#include "host/page/serializer.h"
#include "host/page/style_sheet.h"
#include "host/page/text_model.h"
#include "platform/types.h"

namespace host::page {

struct PasteEdits;

// Two positions in the body's text model, kept right under every mutation.
// A range moved to the body's text also takes in what lies before its first
// and after its last character (scripts, comments, form fields); the flags say
// so while its ends stay at the text's ends.
struct LiveRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool fromRootStart = false;
  bool toRootEnd = false;
};

struct PasteStats {
  std::uint64_t fast = 0;
  std::uint64_t parsed = 0;
  // Fast pastes after which the text model was followed rather than rebuilt.
  std::uint64_t followed = 0;
  // Subtrees of the body that fast pastes passed over by their known markup.
  std::uint64_t passedOver = 0;
  // Fast pastes after which the body's markup was made from the markup it had.
  std::uint64_t markupKept = 0;
};

class Document {
 public:
  // Bytes in the page's charset; contentType may carry a charset parameter.
  Document(std::string_view bytes, std::u16string url, std::string_view contentType = {});
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Node* root() const { return root_.get(); }
  // Whether the page parsed in quirks mode; pasted markup parses in the same mode.
  bool quirks() const { return quirks_; }
  Node* html() const;
  Node* head() const;
  // The BODY element (or FRAMESET); the html element when there is neither.
  Node* body() const;
  const std::u16string& url() const { return url_; }
  const std::u16string& charset() const { return charset_; }
  std::uint64_t version() const { return version_; }

  const TextModel& Text();
  // The body's inner markup, serialized once per version of the page.
  std::u16string BodyInnerHtml();
  // What SerializeBetween({body, 0}, end) writes, copied out of that markup; none where it
  // cannot tell.
  std::optional<std::u16string> BodyMarkupBefore(DomPoint end);
  void Register(LiveRange* r) { ranges_.push_back(r); }
  void Unregister(LiveRange* r);

  // Where a range's ends lie in the tree.
  DomPoint StartOf(const LiveRange& r);
  DomPoint EndOf(const LiveRange& r);
  // Replaces what a range covers by markup or by plain text.
  void PasteHtml(const LiveRange& r, std::u16string_view html);
  void PutText(const LiveRange& r, std::u16string_view text);
  void SetInnerHtml(Node* e, std::u16string_view html);
  void SetOuterHtml(Node* e, std::u16string_view html);
  // Any change that does not go through the calls above.
  void Mutated();
  // The window that shows the page: every change asks it to repaint, so that a change made
  // without an input event to follow it (a mark made after a box was answered) is seen.
  void ShowIn(HWND window) { window_ = window; }

  const PasteStats& pasteStats() const { return pasteStats_; }

  std::vector<std::shared_ptr<StyleSheet>>& sheets() { return sheets_; }
  std::uint64_t styleVersion() const { return styleVersion_; }
  void StyleChanged() { ++styleVersion_; }
  // The page's pictures, decoded once each.
  ImageStore& images() { return *images_; }

 private:
  struct Boundary {
    Node* parent;
    Node* before;  // null: at the end
  };
  Boundary ToBoundary(DomPoint p, bool split);
  // Removes the nodes between two boundaries; answers the top-level nodes
  // removed and where the start boundary is afterwards.
  std::vector<NodeRef> DeleteBetween(Boundary a, Boundary b, Boundary* after, bool* oneParent);
  void Replace(const LiveRange& r, const std::u16string_view* html, std::u16string_view text);
  // Steps of Replace.
  Boundary Cut(DomPoint sp, DomPoint ep, std::vector<NodeRef>* removed, bool* oneParent);
  std::vector<NodeRef> PasteNodes(std::u16string_view html, Boundary at, PasteEdits* edits,
                                  std::optional<TextModel>* model);
  static std::vector<NodeRef> TextNodes(std::u16string_view text);
  void FollowPaste(std::optional<TextModel>& model, const PasteEdits& edits);
  void StashRemoved(std::vector<NodeRef> removed, Boundary at, bool wholeBody,
                    std::optional<MarkupIndex> markup);
  const MarkupIndex& BodyMarkup();
  void KeepMarkup(const PasteEdits& edits, Node* parent);
  void AdjustRanges(const std::u16string& oldText, const std::u16string& newText);
  void ClampRanges(std::size_t size);
  void CollectSheets();

  NodeRef root_;
  bool quirks_ = false;
  std::u16string url_;
  std::u16string charset_;
  std::uint64_t version_ = 1;
  HWND window_ = nullptr;
  std::uint64_t styleVersion_ = 1;
  std::optional<TextModel> text_;
  std::uint64_t textVersion_ = 0;
  std::optional<MarkupIndex> bodyMarkup_;
  std::uint64_t bodyMarkupVersion_ = 0;
  // The text the live ranges were last placed in, while the model is stale: shared with the
  // model it came from, which a stash may still hold.
  std::shared_ptr<const std::u16string> rangesText_;
  std::vector<LiveRange*> ranges_;
  // What the last put_text removed, kept for a paste of the same markup.
  struct Stash {
    std::vector<NodeRef> nodes;
    NodeRef parent;
    NodeRef prev;  // the node before the place; null at the start
    std::uint64_t version = 0;
    // The model of the whole body it was, which a paste adding only SPANs can reuse.
    std::optional<TextModel> model;
    // Their markup as the body's children, which lets the paste pass over the subtrees it
    // repeats, and the body's markup afterwards be made from it.
    std::optional<MarkupIndex> markup;
  } stash_;
  // The markup the last fast paste started from, until the body's is made from it.
  std::optional<MarkupIndex> pasted_;
  PasteStats pasteStats_;
  std::vector<std::shared_ptr<StyleSheet>> sheets_;
  std::unique_ptr<ImageStore> images_;
};

}  // namespace host::page
