// The configuration program's main window: styles, folder, name and language, and applying them.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/gdi.h"
#include "platform/window.h"
#include "settings/margino_opts.h"

class TForm1 {
 public:
  // Each control of the layout, in creation order.
  enum Control : int {
    TabControl1,
    Button1,
    Button3,
    Panel1,
    Bevel2,
    Label3,
    AltColorBut,
    ColorBut,
    NotizStyle,
    Edit2,
    Panel2,
    Label1,
    Bevel1,
    Label2,
    Edit1,
    Button2,
    Button4,
    ComboBox1,
    OKBut,
    AbortBut,
    SaveBut,
    ResetAllBut,
    kControlCount
  };

  // Creates the form with its controls, visible and on top; FormCreate runs now.
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return form_; }
  HWND Item(Control c) const { return items_[static_cast<std::size_t>(c)]; }
  // The control's identifier, as WM_COMMAND names it.
  static int IdOf(Control c) { return 100 + static_cast<int>(c); }
  // Closed by any of its ways; the program then ends.
  bool Closed() const { return closed_; }
  // Runs the message loop until the form is closed, or until `stop` answers true
  // after a message.
  void Run(const std::function<bool()>& stop = {});

  // The working copies.
  MarkerStyle teMa, altTeMa;
  NoteStyle annote;
  std::string loadedMemoryPath;
  std::int32_t languageBase = kLanguageEnglish;
  std::string helpFile;

  // The handlers, as the controls' events call them.
  void FormCreate();
  void TabControl1Change();
  void ColorButClick();
  void AltColorButClick();
  void NotizStyleClick();
  void Edit1Change();
  void ComboBox1Change();
  void Edit1Exit();
  void Button2Click();
  void Button4Click();
  void SaveButClick();
  void OKButClick();
  void AbortButClick();
  void ResetAllButClick();
  void Button1Click();
  void Button3Click();

  // The named steps the handlers share.
  void LoadForm();
  void Apply();
  void CheckFolder();

 private:
  void CreateControls();
  void SetCaptions();
  void RunMarkerStyle(MarkerStyle& copy);
  void ShowFolder();
  void ShowException(const std::exception& e);
  void Close();
  LRESULT FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Command(int id, WORD code);
  void Help(LPARAM helpInfo);

  HWND form_ = nullptr;
  std::array<HWND, kControlCount> items_{};
  HFONT font_ = nullptr;
  WNDPROC formStub_ = nullptr, tabStub_ = nullptr, tabOldProc_ = nullptr;
  bool closed_ = false;
  // Texts put into the fields while loading are no person's edits.
  bool loading_ = false;
};

// The application's title: the text of the program's button in the task bar.
std::string ApplicationTitle();
