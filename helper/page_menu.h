// The marker's items in the page's context menu, and the menu state that
// follows the page window's menu messages to learn which item was chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "marking/marking_side.h"
#include "platform/com.h"
#include "platform/menu.h"
#include "platform/page.h"
#include "platform/window.h"

class PageMenu {
 public:
  // The commands of the items the marker adds.
  static constexpr UINT IDM_TextMark = 1981;
  static constexpr UINT IDM_Note = 1982;
  static constexpr UINT IDM_DeleteMark = 1985;
  static constexpr UINT IDM_DeleteNote = 1986;
  static constexpr UINT IDM_Separator = 1988;
  // The browser handles the chosen command itself; the choice is carried out
  // by this timer of the page window once the menu has closed.
  static constexpr UINT_PTR kChoiceTimer = 99999;
  static constexpr UINT kChoiceDelay = 111;

  // `frameWindow` answers the browser's top-level window, which must be in
  // front for a choice to be carried out.
  PageMenu(MarkingSide& marker, std::function<HWND()> frameWindow);

  // A menu message of the page window, as its hook hands it on: `param` is
  // wParam, or the page window for WM_UNINITMENUPOPUP and the choice timer
  // (message number kChoiceTimer).
  void message(UINT msg, WPARAM param, LPARAM lParam);

  // A popup menu of the page window is open.
  bool open() const { return menuDepth != 0; }
  // The element a mouse button other than the left one was released on.
  void setRightClickElement(ComPtr<IHTMLElement> element) {
    rightClickElement = std::move(element);
  }
  // A new site: no menu is open and no element is remembered.
  void reset();

 private:
  void buildContextMenu(HMENU menu);
  // Where the delete items go when there is no selection: after the menu's first separator.
  static UINT positionAfterFirstSeparator(HMENU menu);
  // Adds the delete items for the annotations under the element; false for none.
  bool insertDeleteItems(HMENU menu, UINT position, IHTMLElement* element);
  void executeMenuChoice(HWND window);
  void carryOut(std::int32_t choice);
  bool selectionIsEmpty();
  // Interface text n in the thread's language, as the menu's 8-bit text.
  static std::string itemText(std::int32_t n);

  MarkingSide& marker_;
  std::function<HWND()> frameWindow_;
  int menuDepth = 0;
  std::int32_t menuChoice = 0;
  std::int32_t markIdUnderCursor = 0;
  std::int32_t noteIdUnderCursor = 0;
  ComPtr<IHTMLElement> rightClickElement;
};

// The element itself or its nearest ancestor below BODY whose class begins with the prefix.
ComPtr<IHTMLElement> findAnnotationAncestor(IHTMLElement* element, std::u16string_view prefix);
