// The window in which a note is read and edited: floating beside the page or docked in the bar.
#pragma once

#include <cstdint>
#include <string>

#include "model/a_note.h"
#include "model/note_window.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/window.h"

// "#RRGGBB" as a colour; any other length gives -1 (the first character is not examined).
COLORREF NoteColourFromText(std::string_view text);
// The colour with 60 taken from each component, wrapping below 0.
COLORREF FrameColourOf(COLORREF noteColour);

// The icons of the title row.
inline constexpr UINT kDeleteIcon = 13990;
inline constexpr UINT kCloseIcon = 13991;
inline constexpr UINT kScrollIcon = 13992;
inline constexpr UINT kDeletePressedIcon = 13995;
inline constexpr UINT kClosePressedIcon = 13996;

inline constexpr char kNoteWindowClass[] = "MarginosNoteWind";

class TNote final : public NoteWindow {
 public:
  TNote(std::int32_t number, aNote* annotation, HWND parent, bool docked, COLORREF noteColour,
        HFONT noteFont, std::u16string noteText, std::u16string stamp);
  TNote(const TNote&) = delete;
  TNote& operator=(const TNote&) = delete;
  ~TNote() override;

  void open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  // NoteWindow
  std::int32_t number() const override { return number_; }
  HWND window() const override { return window_; }
  void takeText() override;
  void close() override;
  void layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

  HWND edit() const { return edit_; }
  bool docked() const { return docked_; }
  const std::u16string& editText() const { return editText_; }
  COLORREF frameColour() const { return frameColour_; }

 private:
  // The title row's buttons, in the order of their tool ids.
  enum Button { kCloseButton = 0, kDeleteButton = 1, kScrollButton = 2 };

  LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void registerClass();
  void createWindows();
  void addTooltips();
  RECT buttonRect(Button button, LONG clientWidth) const;
  void rememberPlace();
  // Docked: lays out the next docked window below this one, or back at its own note.
  void layoutNext(std::int32_t index, std::int32_t y, std::int32_t height);
  std::int32_t indexInModel() const;
  void paint();
  void paintTitleRow(HDC dc, LONG width);
  LRESULT hitTest(HWND hwnd, LPARAM lParam);
  void buttonDown(HWND hwnd, LPARAM lParam);
  // Answers true when the object was freed (the window closed or the note went).
  bool buttonUp(LPARAM lParam);
  bool inTitleRow(LPARAM lParam) const;
  bool inArea(Button button, LPARAM lParam) const;
  // Frees the object through its owner.
  void release();

  std::int32_t sizingFlag = 0;
  std::u16string closeTip = u"Close";
  std::u16string deleteTip = u"Delete";
  std::u16string scrollTip = u"scroll reference into view";
  HWND closeTool = nullptr;
  HWND deleteTool = nullptr;
  HWND scrollTool = nullptr;
  std::int32_t dpiY = 96;
  std::int32_t closePressed = 0;
  std::int32_t deletePressed = 0;
  std::int32_t scrollPressed = 0;
  std::u16string stamp;
  HWND parentWindow = nullptr;
  WNDPROC stub = nullptr;
  HFONT noteFont = nullptr;
  COLORREF noteColour = 0;
  HBRUSH noteBrush = nullptr;
  HFONT titleFont = nullptr;
  COLORREF frameColour_ = 0;
  bool docked_ = false;
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
  std::int32_t number_ = 0;
  std::int32_t anchorTop = -1;
  aNote* shownNote = nullptr;
  std::u16string editText_;
};
