// The marker's items in the page's context menu.
#include "helper/page_menu.h"

#include "helper/thread_state.h"
#include "marking/mark_selection.h"
#include "model/my_doc.h"
#include "model/notes_in_page.h"
#include "platform/text.h"
#include "settings/interface_text.h"

namespace {

// Deeper than any page nests its elements: a cycle cannot hold the walk.
constexpr int kMaxAncestors = 4096;

}  // namespace

ComPtr<IHTMLElement> findAnnotationAncestor(IHTMLElement* element, std::u16string_view prefix) {
  ComPtr<IHTMLElement> e(element);
  for (int depth = 0; e && depth < kMaxAncestors; ++depth) {
    if (e->get_tagName() == u"BODY") return nullptr;
    if (std::u16string_view(e->get_className()).substr(0, 4) == prefix) return e;
    e = e->get_parentElement();
  }
  return nullptr;
}

PageMenu::PageMenu(MarkingSide& marker, std::function<HWND()> frameWindow)
    : marker_(marker), frameWindow_(std::move(frameWindow)) {}

void PageMenu::reset() {
  menuDepth = 0;
  rightClickElement = nullptr;
}

void PageMenu::message(UINT msg, WPARAM param, LPARAM) {
  switch (msg) {
    case WM_NCHITTEST:
      // The pointer left the menu for the page: what it highlighted last was not chosen.
      if (menuChoice > 0) menuChoice = 0;
      break;
    case WM_INITMENUPOPUP:
      menuChoice = 0;
      if (menuDepth == 0) buildContextMenu(HandleFromValue<HMENU>(param));
      ++menuDepth;
      break;
    case WM_MENUSELECT:
      if (LOWORD(param) != 0) menuChoice = LOWORD(param);
      break;
    case WM_UNINITMENUPOPUP: {
      // A popup closing that this state never saw open leaves the depth at 0,
      // or the hover would wait for a menu that is not there.
      if (menuDepth > 0) --menuDepth;
      if (menuChoice != 0) {
        menuChoice = -menuChoice;
        SetTimer(HandleFromValue<HWND>(param), kChoiceTimer, kChoiceDelay, nullptr);
      }
      break;
    }
    case kChoiceTimer:
      executeMenuChoice(HandleFromValue<HWND>(param));
      break;
    default:
      break;
  }
}

void PageMenu::buildContextMenu(HMENU menu) {
  // Numbers and the element belong to the opening they were found for: a
  // later opening (a grayed item highlighted, a menu opened without a click)
  // must not act on them.
  markIdUnderCursor = noteIdUnderCursor = 0;
  ComPtr<IHTMLElement> element = std::move(rightClickElement);
  if (!IsMenu(menu)) return;
  for (UINT id : {IDM_TextMark, IDM_Note, IDM_DeleteMark, IDM_DeleteNote, IDM_Separator})
    DeleteMenu(menu, id, MF_BYCOMMAND);
  UINT added = 0, position = 0;
  if (!selectionIsEmpty()) {
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, IDM_TextMark, itemText(1));
    InsertMenu(menu, 1, MF_BYPOSITION | MF_STRING, IDM_Note, itemText(2));
    added = position = 2;
  } else {
    position = positionAfterFirstSeparator(menu);
  }
  if (insertDeleteItems(menu, position, element.Get())) {
    added += 2;
    position += 2;
  }
  if (added != 0) InsertMenu(menu, position, MF_BYPOSITION | MF_SEPARATOR, IDM_Separator, "");
}

UINT PageMenu::positionAfterFirstSeparator(HMENU menu) {
  UINT position = 0;
  for (;;) {
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE;
    if (!GetMenuItemInfo(menu, position, TRUE, &info)) return position;
    ++position;
    if (info.fType & MFT_SEPARATOR) return position;
  }
}

bool PageMenu::insertDeleteItems(HMENU menu, UINT position, IHTMLElement* element) {
  if (!element) return false;
  ComPtr<IHTMLElement> mark = findAnnotationAncestor(element, u"MARK");
  ComPtr<IHTMLElement> note = findAnnotationAncestor(element, u"NOTE");
  if (!mark && !note) return false;
  constexpr UINT kGrayed = MF_GRAYED | MF_DISABLED;
  if (mark) markIdUnderCursor = NumberFromElementId(mark->get_id());
  if (note) noteIdUnderCursor = NumberFromElementId(note->get_id());
  InsertMenu(menu, position, MF_BYPOSITION | MF_STRING | (mark ? 0 : kGrayed), IDM_DeleteMark,
             itemText(3));
  InsertMenu(menu, position + 1, MF_BYPOSITION | MF_STRING | (note ? 0 : kGrayed), IDM_DeleteNote,
             itemText(4));
  return true;
}

void PageMenu::executeMenuChoice(HWND window) {
  KillTimer(window, kChoiceTimer);
  const std::int32_t choice = -menuChoice;
  // Whatever happens, the choice and its numbers are used up.
  struct Forget {
    PageMenu& menu;
    ~Forget() { menu.menuChoice = menu.markIdUnderCursor = menu.noteIdUnderCursor = 0; }
  } forget{*this};
  if (GetForegroundWindow() != frameWindow_()) return;
  carryOut(choice);
}

void PageMenu::carryOut(std::int32_t choice) {
  std::int32_t number = 0;
  switch (choice) {
    case IDM_TextMark:
      return MarkSelection(marker_, "MARK001");
    case IDM_Note:
      return MarkSelection(marker_, "NOTE001");
    case IDM_DeleteMark:
      number = markIdUnderCursor;
      break;
    case IDM_DeleteNote:
      number = noteIdUnderCursor;
      break;
    default:
      return;
  }
  myDoc* doc = marker_.document();
  if (number == 0 || !doc) return;
  if (aNote* annotation = doc->findByNumber(number)) deleteAnnotation(*annotation);
}

bool PageMenu::selectionIsEmpty() {
  try {
    TextSelection found = marker_.textSelection();
    if (!found.selection) return true;
    std::u16string type = found.selection->get_type();
    for (char16_t& c : type)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (type != u"TEXT") return true;
    ComPtr<IHTMLTxtRange> range = found.selection->createRange().Query<IHTMLTxtRange>();
    return !range || range->get_text().empty();
  } catch (...) {
    return true;
  }
}

std::string PageMenu::itemText(std::int32_t n) {
  return WideToAnsi(LoadInterfaceText(static_cast<UINT>(CurrentThreadState().languageBase + n)));
}
