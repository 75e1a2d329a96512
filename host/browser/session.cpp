// The session language: commands that drive browser windows, check what they show, and a
// transcript.
#include "host/browser/session.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/page_view.h"
#include "host/browser/transcript.h"
#include "host/com/activation.h"
#include "host/registry/prefix.h"
#include "host/registry/reg_file.h"
#include "host/win/clock.h"
#include "host/win/locale.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/registry.h"

extern char** environ;

namespace fs = std::filesystem;

namespace host::browser {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> r;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size()) throw ScriptError("a string ends with a lone backslash");
          char e = line[i++];
          if (e == 'n')
            t.text += '\n';
          else if (e == 'r')
            t.text += '\r';
          else if (e == '"' || e == '\\')
            t.text += e;
          else
            throw ScriptError(std::string("unknown escape \\") + e);
        } else {
          t.text += d;
        }
      }
      if (!closed) throw ScriptError("a string is not closed");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        t.text += line[i++];
    }
    r.push_back(t);
  }
  return r;
}

std::string Hex(long v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
  return b;
}

std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream ss;
  if (in) ss << in.rdbuf();
  return ss.str();
}

// Registry key text: a root ("HKLM", "HKEY_LOCAL_MACHINE", ...) and the rest.
HKEY SplitKey(const std::string& key, std::string* rest) {
  auto slash = key.find('\\');
  std::string root = key.substr(0, slash);
  *rest = slash == std::string::npos ? std::string() : key.substr(slash + 1);
  for (auto& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (root == "HKCU" || root == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (root == "HKCR" || root == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  throw ScriptError("unknown registry root in " + key);
}

// A value as the transcript shows it: text as is, numbers in decimal, bytes in hex.
std::string ValueText(DWORD type, const std::string& data) {
  if (type == REG_SZ) {
    std::string s = data;
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }
  if (type == REG_DWORD && data.size() == 4) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return std::to_string(v);
  }
  std::string r;
  char b[4];
  for (unsigned char c : data) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!r.empty()) r += ' ';
    r += b;
  }
  return r;
}

class Session {
 public:
  Session(const SessionOptions& o) : options_(o) {}
  int Run();

 private:
  void Execute(std::size_t& index);
  void Command(const std::vector<Token>& t, std::size_t& index);
  BrowserWindow& Current();
  std::string Address(const std::string& a) const;
  std::string Expand(const std::string& s) const;
  WebBrowser* Target(const std::vector<Token>& t, std::size_t from);
  std::size_t FindText(WebBrowser* b, const std::string& text, int nth);
  void Pump();
  void After();
  void CheckFiles(bool report);
  void Click(const std::vector<Token>& t, std::size_t& index);
  void InstallMenuDriver(std::size_t& index);
  void Key(const std::string& chord);
  void FocusPage();
  std::map<std::string, std::string> Snapshot() const;
  HKEY OpenKey(const std::string& key, bool create);
  void DumpWindows(HWND h, int depth);
  BrowserWindow* Open(const std::string& url);
  // A path of the script: $DOCS, $PREFIX and $SESSION expanded, relative to the session folder.
  std::string InSession(const std::string& p) const;

  SessionOptions options_;
  std::vector<std::string> lines_;
  std::string dir_, prefix_, docs_, flatSession_, flatPrefix_;
  std::vector<std::unique_ptr<BrowserWindow>> windows_;
  std::size_t current_ = 0;
  ScopedModalScript* script_ = nullptr;
  std::size_t modalSeen_ = 0;
  std::map<std::string, std::string> files_;
  std::size_t line_ = 0;
  std::string startDir_ = fs::current_path().string();
};

std::string Session::Expand(const std::string& s) const {
  std::string r = s;
  for (auto [name, value] : {std::pair<std::string, std::string>{"$DOCS", docs_},
                             {"$PREFIX", prefix_},
                             {"$SESSION", dir_},
                             {"{session}", flatSession_},
                             {"{prefix}", flatPrefix_}})
    for (std::size_t at = r.find(name); at != std::string::npos;
         at = r.find(name, at + value.size()))
      r.replace(at, name.size(), value);
  return r;
}

std::string Session::InSession(const std::string& p) const {
  const std::string e = Expand(p);
  return fs::path(e).is_absolute() ? e : (fs::path(dir_) / e).lexically_normal().string();
}

std::string Session::Address(const std::string& a) const {
  std::string e = Expand(a);
  if (e.find("://") != std::string::npos || e.rfind("about:", 0) == 0 || e.rfind("file:", 0) == 0)
    return e;
  if (!e.empty() && e[0] == '/') return NormalizeAddress(e);
  return NormalizeAddress((fs::path(dir_) / e).lexically_normal().string());
}

BrowserWindow& Session::Current() {
  if (windows_.empty() || current_ >= windows_.size() || windows_[current_]->closed())
    throw ScriptError("no browser window is open");
  return *windows_[current_];
}

void Session::Pump() {
  for (int i = 0; i < 1000 && host::win::PumpMessages() > 0; ++i) {
  }
}

BrowserWindow* Session::Open(const std::string& url) {
  windows_.push_back(std::make_unique<BrowserWindow>());
  current_ = windows_.size() - 1;
  BrowserWindow* w = windows_.back().get();
  Pump();
  if (!url.empty()) w->top()->Navigate(Utf16(url), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  Pump();
  return w;
}

WebBrowser* Session::Target(const std::vector<Token>& t, std::size_t from) {
  for (std::size_t i = from; i + 1 < t.size(); ++i)
    if (!t[i].quoted && t[i].text == "in") {
      std::string url = Address(t[i + 1].text);
      WebBrowser* b = Current().FindByUrl(url);
      if (!b) throw Failure("no document at " + url);
      return b;
    }
  return Current().top();
}

std::size_t Session::FindText(WebBrowser* b, const std::string& text, int nth) {
  if (!b->document()) throw Failure("the frame has no document");
  std::u16string body = b->document()->page().BodyText();
  std::u16string needle = Utf16(text);
  std::size_t at = std::u16string::npos, from = 0;
  for (int k = 0; k < nth; ++k) {
    at = body.find(needle, from);
    if (at == std::u16string::npos) break;
    from = at + 1;
  }
  if (at == std::u16string::npos || needle.empty())
    throw Failure("text \"" + text + "\" (occurrence " + std::to_string(nth) + ") not found");
  return at;
}

std::map<std::string, std::string> Session::Snapshot() const {
  std::map<std::string, std::string> r;
  std::error_code ec;
  std::string runtime = host::win::DesktopRuntimeDir();
  for (auto it = fs::recursive_directory_iterator(prefix_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string p = it->path().string();
    std::string name = it->path().filename().string();
    if (!runtime.empty() && p.rfind(runtime, 0) == 0) continue;
    if (name.rfind("registry", 0) == 0 || name.find(".lock") != std::string::npos) continue;
    if (!it->is_regular_file(ec)) continue;
    bool ok = false;
    r[p] = ReadFile(p, &ok);
  }
  return r;
}

void Session::CheckFiles(bool report) {
  auto now = Snapshot();
  if (report) {
    for (auto& [p, content] : now) {
      auto it = files_.find(p);
      if (it == files_.end() || it->second != content) Transcript("file written " + p);
    }
    for (auto& [p, content] : files_)
      if (!now.count(p)) Transcript("file deleted " + p);
  }
  files_ = std::move(now);
}

void Session::After() {
  Pump();
  auto log = ModalLog();
  for (; modalSeen_ < log.size(); ++modalSeen_) {
    const auto& r = log[modalSeen_];
    std::string icon = ModalIconName(r.box.type);
    std::string kind = r.box.kind == ModalKind::kInputBox ? "input box" : "box";
    std::string reply = r.reply.button == 1   ? "OK"
                        : r.reply.button == 2 ? "Cancel"
                                              : std::to_string(r.reply.button);
    if (r.box.kind == ModalKind::kInputBox && r.reply.button == 1)
      reply = "\"" + Utf8(r.reply.text) + "\"";
    Transcript(kind + " \"" + Utf8(r.box.caption) + "\"" + (icon.empty() ? "" : " (" + icon + ")") +
               ": " + Utf8(r.box.text) + " -> " + reply);
    if (!r.expected) throw Failure("unexpected " + kind + ": " + Utf8(r.box.text));
  }
  for (const auto& p : script_->answerer().Problems()) throw Failure(p);
  CheckFiles(true);
}

HKEY Session::OpenKey(const std::string& key, bool create) {
  std::string rest;
  HKEY root = SplitKey(Expand(key), &rest);
  HKEY h = nullptr;
  LSTATUS st = create ? RegCreateKeyEx(root, rest, KEY_ALL_ACCESS, &h)
                      : RegOpenKeyEx(root, rest, KEY_READ, &h);
  if (st != ERROR_SUCCESS) return nullptr;
  return h;
}

void Session::DumpWindows(HWND h, int depth) {
  for (; h; h = GetWindow(h, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(h, &r);
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += GetClassName(h);
    std::string text = Utf8(GetWindowTextW(h));
    if (!text.empty()) line += " \"" + text + "\"";
    line += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ")";
    if (!IsWindowVisible(h)) line += " hidden";
    Transcript(line);
    DumpWindows(GetWindow(h, GW_CHILD), depth + 1);
  }
}

void Session::InstallMenuDriver(std::size_t& index) {
  // The `menu` lines after a right click are what the person does in the menu.
  std::vector<std::pair<std::size_t, std::string>> steps;
  while (index + 1 < lines_.size()) {
    auto t = Tokenize(lines_[index + 1]);
    if (t.empty()) {
      ++index;
      continue;
    }
    if (t[0].text != "menu" || t[0].quoted) break;
    if (t.size() != 2) throw ScriptError("menu needs an item or none");
    ++index;
    steps.push_back({index + 1, t[1].quoted ? t[1].text : (t[1].text == "none" ? "" : t[1].text)});
  }
  host::win::SetMenuDriver([steps](host::win::MenuSession& m) {
    std::string items;
    for (auto& i : m.Items()) items += (items.empty() ? "" : " | ") + Utf8(i);
    Transcript("menu: " + items);
    for (auto& [line, item] : steps) {
      if (item.empty()) {
        Transcript("menu none");
        m.Cancel();
        return;
      }
      Transcript("menu \"" + item + "\"");
      std::u16string w = Utf16(item);
      if (!m.Highlight(w)) {
        Transcript("menu item \"" + item + "\" not found; menu cancelled");
        m.Cancel();
        return;
      }
      if (m.Open(w)) {
        std::string sub;
        for (auto& i : m.Items()) sub += (sub.empty() ? "" : " | ") + Utf8(i);
        Transcript("submenu: " + sub);
        continue;
      }
      if (!m.Choose(w)) {
        Transcript("menu item \"" + item + "\" cannot be chosen; menu cancelled");
        m.Cancel();
      }
      return;
    }
    m.Cancel();
  });
}

// Keys go to the focus; a modal box that closed may have left none, and then
// the page of the current window takes it, as a click there would give it.
void Session::FocusPage() {
  HWND frame = Current().frameWindow();
  if (GetForegroundWindow() != frame) SetForegroundWindow(frame);
  HWND f = GetFocus();
  if (f && IsChild(frame, f)) return;
  if (HWND p = Current().top()->pageWindow()) SetFocus(p);
}

void Session::Key(const std::string& chord) {
  std::vector<std::string> parts;
  std::stringstream ss(chord);
  std::string p;
  while (std::getline(ss, p, '+')) {
    for (auto& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.push_back(p);
  }
  if (parts.empty()) throw ScriptError("empty key");
  std::vector<BYTE> mods;
  BYTE vk = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& k = parts[i];
    bool last = i + 1 == parts.size();
    if (!last) {
      if (k == "ctrl" || k == "control")
        mods.push_back(VK_CONTROL);
      else if (k == "alt")
        mods.push_back(VK_MENU);
      else if (k == "shift")
        mods.push_back(VK_SHIFT);
      else
        throw ScriptError("unknown modifier " + k);
      continue;
    }
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0])))
      vk = static_cast<BYTE>(std::toupper(static_cast<unsigned char>(k[0])));
    else if (k == "enter" || k == "return")
      vk = VK_RETURN;
    else if (k == "escape" || k == "esc")
      vk = VK_ESCAPE;
    else if (k == "tab")
      vk = VK_TAB;
    else if (k == "space")
      vk = VK_SPACE;
    else if (k == "backspace")
      vk = VK_BACK;
    else if (k == "delete")
      vk = VK_DELETE;
    else if (k == "left")
      vk = VK_LEFT;
    else if (k == "right")
      vk = VK_RIGHT;
    else if (k == "up")
      vk = VK_UP;
    else if (k == "down")
      vk = VK_DOWN;
    else
      throw ScriptError("unknown key " + k);
  }
  FocusPage();
  for (BYTE m : mods) keybd_event(m, 0, 0, 0);
  keybd_event(vk, 0, 0, 0);
  Pump();
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
  Pump();
}

void Session::Click(const std::vector<Token>& t, std::size_t& index) {
  bool right = false, alt = false, ctrl = false, shift = false, dbl = false;
  int nth = 1;
  POINT pt{};
  std::size_t i = 1;
  std::string text;
  bool byText = t.size() > 1 && t[1].quoted;
  if (byText) {
    text = t[1].text;
    i = 2;
  } else {
    if (t.size() < 3) throw ScriptError(t[0].text + " needs \"TEXT\" or X Y");
    try {
      pt = {std::stoi(t[1].text), std::stoi(t[2].text)};
    } catch (const std::exception&) {
      throw ScriptError("coordinates must be numbers");
    }
    i = 3;
  }
  for (; i < t.size(); ++i) {
    const std::string& w = t[i].text;
    if (w == "right")
      right = true;
    else if (w == "alt")
      alt = true;
    else if (w == "ctrl")
      ctrl = true;
    else if (w == "shift")
      shift = true;
    else if (w == "double")
      dbl = true;
    else if (w == "nth" && i + 1 < t.size())
      nth = std::stoi(t[++i].text);
    else if (w == "in" && i + 1 < t.size())
      ++i;
    else
      throw ScriptError("unknown word " + w);
  }
  if (byText) {
    WebBrowser* b = Target(t, 2);
    std::size_t at = FindText(b, text, nth);
    PageView* v = Current().ViewOf(b);
    if (!v || !v->ScreenPointOf(at + Utf16(text).size() / 2, &pt))
      throw Failure("the text is not shown in a page window");
    Pump();
  }
  if (right) InstallMenuDriver(index);
  std::vector<BYTE> mods;
  if (alt) mods.push_back(VK_MENU);
  if (ctrl) mods.push_back(VK_CONTROL);
  if (shift) mods.push_back(VK_SHIFT);
  for (BYTE m : mods) keybd_event(m, 0, 0, 0);
  host::win::MoveMouseTo(pt.x, pt.y);
  Pump();
  UINT button = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  for (int k = 0; k < (dbl ? 2 : 1); ++k) {
    host::win::MouseButton(button, true);
    Pump();
    host::win::MouseButton(button, false);
    Pump();
  }
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
  Pump();
  if (right) host::win::SetMenuDriver(nullptr);
}

void Session::Command(const std::vector<Token>& t, std::size_t& index) {
  const std::string& c = t[0].text;
  auto need = [&](std::size_t n) {
    if (t.size() < n + 1) throw ScriptError(c + " needs " + std::to_string(n) + " argument(s)");
  };
  if (c == "open") {
    need(1);
    Open(Address(t[1].text));
  } else if (c == "navigate") {
    need(1);
    Current().top()->Navigate(Utf16(Address(t[1].text)), VARIANT(), VARIANT(), VARIANT(),
                              VARIANT());
  } else if (c == "back") {
    // As the toolbar's Back button: the page shown before, in the same window.
    if (t.size() > 1) throw ScriptError("back takes no argument");
    if (!Current().GoBack()) throw Failure("there is no page to go back to");
  } else if (c == "reload") {
    Current().top()->Refresh();
  } else if (c == "close") {
    Current().Close();
  } else if (c == "window") {
    need(1);
    std::size_t n = static_cast<std::size_t>(std::stoi(t[1].text));
    if (n < 1 || n > windows_.size()) throw ScriptError("no window " + t[1].text);
    current_ = n - 1;
    SetForegroundWindow(Current().frameWindow());
  } else if (c == "select") {
    need(1);
    int nth = 1;
    for (std::size_t i = 2; i + 1 < t.size(); ++i)
      if (t[i].text == "nth") nth = std::stoi(t[i + 1].text);
    WebBrowser* b = Target(t, 2);
    std::size_t at = FindText(b, t[1].text, nth);
    b->document()->page().Select(at, at + Utf16(t[1].text).size());
    if (HWND h = b->pageWindow()) {
      SetFocus(h);
      InvalidateRect(h, nullptr, TRUE);
    }
  } else if (c == "key") {
    need(1);
    for (std::size_t i = 1; i < t.size(); ++i) Key(t[i].text);
  } else if (c == "type") {
    need(1);
    FocusPage();
    host::win::TypeText(Utf16(t[1].text));
  } else if (c == "click") {
    Click(t, index);
  } else if (c == "move") {
    need(1);
    POINT pt{};
    if (t[1].quoted) {
      WebBrowser* b = Target(t, 2);
      std::size_t at = FindText(b, t[1].text, 1);
      PageView* v = Current().ViewOf(b);
      if (!v || !v->ScreenPointOf(at, &pt)) throw Failure("the text is not shown");
    } else {
      need(2);
      pt = {std::stoi(t[1].text), std::stoi(t[2].text)};
    }
    host::win::MoveMouseTo(pt.x, pt.y);
  } else if (c == "drag") {
    need(1);
    POINT a{}, b{};
    std::vector<BYTE> mods;
    if (t[1].quoted) {
      int nth = 1;
      for (std::size_t i = 2; i < t.size(); ++i) {
        if (t[i].text == "nth" && i + 1 < t.size())
          nth = std::stoi(t[++i].text);
        else if (t[i].text == "in")
          ++i;
        else if (t[i].text == "alt")
          mods.push_back(VK_MENU);
        else if (t[i].text == "ctrl")
          mods.push_back(VK_CONTROL);
        else if (t[i].text == "shift")
          mods.push_back(VK_SHIFT);
        else
          throw ScriptError("unknown word " + t[i].text);
      }
      WebBrowser* br = Target(t, 2);
      std::size_t at = FindText(br, t[1].text, nth);
      PageView* v = Current().ViewOf(br);
      std::size_t len = Utf16(t[1].text).size();
      // From the first character's leading edge to the last one's trailing edge; the start
      // is asked again in case bringing the end into view scrolled the page.
      if (!v || !v->ScreenCaretOf(at, false, &a) || !v->ScreenCaretOf(at + len, true, &b) ||
          !v->ScreenCaretOf(at, false, &a))
        throw Failure("the text is not shown");
    } else {
      need(4);
      a = {std::stoi(t[1].text), std::stoi(t[2].text)};
      b = {std::stoi(t[3].text), std::stoi(t[4].text)};
    }
    for (BYTE m : mods) keybd_event(m, 0, 0, 0);
    host::win::MoveMouseTo(a.x, a.y);
    Pump();
    host::win::MouseButton(WM_LBUTTONDOWN, true);
    Pump();
    host::win::MoveMouseTo((a.x + b.x) / 2, (a.y + b.y) / 2);
    Pump();
    host::win::MoveMouseTo(b.x, b.y);
    Pump();
    host::win::MouseButton(WM_LBUTTONDOWN, false);
    Pump();
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
  } else if (c == "menu") {
    throw ScriptError("menu comes right after a right click");
  } else if (c == "toolbar") {
    need(1);
    bool dropdown = t.size() > 2 && t[2].text == "dropdown";
    HWND tb = Current().toolbar();
    if (!tb) throw Failure("the window has no toolbar");
    LRESULT n = SendMessage(tb, TB_BUTTONCOUNT, 0, 0);
    std::u16string label = Utf16(t[1].text);
    for (LRESULT i = 0; i < n; ++i) {
      TBBUTTON b;
      if (!SendMessage(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
        continue;
      if (b.fsStyle & TBSTYLE_SEP) continue;
      if (Current().ToolbarLabel(static_cast<int>(b.iString)) != label) continue;
      RECT r{};
      SendMessage(tb, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(tb, &pt);
      if ((b.fsStyle & TBSTYLE_DROPDOWN) && !dropdown) {
        // The button's own part, beside the arrow: its command, as a click there gives.
        SendMessage(GetParent(tb), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.idCommand), 0),
                    reinterpret_cast<LPARAM>(tb));
        return;
      }
      InstallMenuDriver(index);
      host::win::ClickAt(pt.x, pt.y);
      Pump();
      host::win::SetMenuDriver(nullptr);
      return;
    }
    std::string have;
    for (LRESULT i = 0; i < n; ++i) {
      TBBUTTON b;
      if (!SendMessage(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) ||
          (b.fsStyle & TBSTYLE_SEP))
        continue;
      have +=
          (have.empty() ? "" : ", ") + Utf8(Current().ToolbarLabel(static_cast<int>(b.iString)));
    }
    throw Failure("no toolbar button \"" + t[1].text + "\" (there are: " + have + ")");
  } else if (c == "bar") {
    need(2);
    std::u16string title = Utf16(t[1].text);
    const BarClass* bar = nullptr;
    auto bars = BrowserWindow::AvailableBars();
    for (auto& b : bars)
      if (b.title == title) bar = &b;
    if (!bar) throw Failure("no explorer bar \"" + t[1].text + "\"");
    HRESULT hr = S_OK;
    if (t[2].text == "show")
      hr = Current().ShowBar(bar->clsid, true);
    else if (t[2].text == "hide")
      hr = Current().ShowBar(bar->clsid, false);
    else if (t[2].text == "close")
      hr = Current().CloseBar();
    else if (t[2].text == "focus")
      hr = Current().FocusBar();
    else
      throw ScriptError("bar takes show, hide, focus or close");
    if (FAILED(hr)) Transcript("bar \"" + t[1].text + "\" " + t[2].text + " failed: " + Hex(hr));
  } else if (c == "scroll") {
    need(1);
    WebBrowser* b = Target(t, 2);
    PageView* v = Current().ViewOf(b);
    if (!v) throw Failure("no page window to scroll");
    v->ScrollBy(std::stoi(t[1].text));
  } else if (c == "write") {
    // A file the session makes or changes: an edited page, a received annotation file.
    need(2);
    const std::string path = InSession(t[1].text);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Expand(t[2].text);
    out.close();
    if (!out) throw Failure("cannot write " + path);
    Transcript("wrote " + path);
  } else if (c == "broadcast") {
    // As another program of the desktop announces a change: from a second process.
    need(1);
    const std::string program = options_.programDir + "/marginobrowser";
    std::vector<std::string> args = {program, "--prefix", prefix_, "broadcast", t[1].text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      throw Failure("cannot start " + program);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure("the broadcast failed");
    Pump();
    Transcript("broadcast \"" + t[1].text + "\" from another process");
  } else if (c == "wait") {
    need(1);
    int ms = std::stoi(t[1].text);
    if (ms < 0) throw ScriptError("wait needs a positive time");
    host::win::AdvanceTimers(std::chrono::milliseconds(ms));
  } else if (c == "answer") {
    need(1);
    const std::string& a = t[1].text;
    if (!t[1].quoted && a == "OK")
      script_->answerer().Reply(1);
    else if (!t[1].quoted && a == "Cancel")
      script_->answerer().Reply(2);
    else
      script_->answerer().Reply(1, Utf16(a));
  } else if (c == "expect") {
    need(2);
    const std::string& what = t[1].text;
    if (what == "box") {
      ScriptedAnswerer::Prepared p;
      p.expectText = Utf16(t[2].text);
      if (t.size() >= 5 && t[3].text == "answer") {
        if (!t[4].quoted && t[4].text == "Cancel")
          p.reply.button = 2;
        else if (t[4].quoted)
          p.reply.text = Utf16(t[4].text);
      }
      script_->answerer().Prepare(p);
    } else if (what == "html" || what == "text" || (what == "no" && t.size() > 3)) {
      bool negate = what == "no";
      std::size_t k = negate ? 2 : 1;
      if (t.size() < k + 2) throw ScriptError("expect " + what + " needs a text");
      std::string kind = t[k].text;
      if (negate && kind == "file") {
        std::string path = Expand(t[k + 1].text);
        if (fs::exists(path)) throw Failure("file " + path + " exists");
        return;
      }
      if (kind != "html" && kind != "text") throw ScriptError("expect html or text");
      WebBrowser* b = Target(t, k + 2);
      if (!b->document()) throw Failure("no document");
      std::u16string hay =
          kind == "html" ? b->document()->page().BodyHtml() : b->document()->page().BodyText();
      bool has = hay.find(Utf16(t[k + 1].text)) != std::u16string::npos;
      if (has == negate)
        throw Failure(std::string(negate ? "unexpected " : "missing ") + kind + " \"" +
                      t[k + 1].text + "\"");
    } else if (what == "file") {
      need(3);
      bool ok = false;
      std::string path = Expand(t[2].text);
      std::string content = ReadFile(path, &ok);
      if (!ok) throw Failure("file " + path + " is missing");
      if (content.find(t[3].text) == std::string::npos)
        throw Failure("file " + path + " lacks \"" + t[3].text + "\"");
    } else if (what == "reg") {
      need(4);
      HKEY k = OpenKey(t[2].text, false);
      if (!k) throw Failure("key " + t[2].text + " is missing");
      std::string data;
      DWORD type = 0;
      std::string name = t[3].text == "@" ? "" : t[3].text;
      LSTATUS st = RegQueryValueEx(k, name, &type, &data);
      RegCloseKey(k);
      if (st != ERROR_SUCCESS) throw Failure("value " + t[3].text + " is missing");
      if (ValueText(type, data) != t[4].text)
        throw Failure("value " + t[3].text + " is \"" + ValueText(type, data) + "\"");
    } else {
      throw ScriptError("unknown expectation " + what);
    }
  } else if (c == "reg") {
    need(2);
    if (t[1].text == "set") {
      need(4);
      HKEY k = OpenKey(t[2].text, true);
      if (!k) throw Failure("cannot create key " + t[2].text);
      std::string name = t[3].text == "@" ? "" : t[3].text;
      LSTATUS st = RegSetValueEx(k, name, REG_SZ, Expand(t[4].text));
      RegCloseKey(k);
      if (st != ERROR_SUCCESS) throw Failure("cannot write " + t[3].text);
    } else if (t[1].text == "delete") {
      std::string rest;
      HKEY root = SplitKey(Expand(t[2].text), &rest);
      if (t.size() > 3) {
        HKEY k = OpenKey(t[2].text, false);
        if (k) {
          RegDeleteValue(k, t[3].text == "@" ? "" : t[3].text);
          RegCloseKey(k);
        }
      } else {
        RegDeleteTree(root, rest);
      }
    } else {
      throw ScriptError("reg takes set or delete");
    }
  } else if (c == "register" || c == "unregister") {
    need(1);
    std::string lib = Expand(t[1].text);
    if (lib.find('/') == std::string::npos && !options_.programDir.empty() &&
        fs::exists(fs::path(options_.programDir) / lib))
      lib = (fs::path(options_.programDir) / lib).string();
    else if (!lib.empty() && lib[0] != '/')
      lib = (fs::path(dir_) / lib).string();
    std::string error;
    HRESULT hr = host::com::RegisterServer(lib, c == "unregister", &error);
    Transcript(c + " " + t[1].text + ": " + Hex(hr) + (error.empty() ? "" : " (" + error + ")"));
  } else if (c == "dump") {
    need(1);
    const std::string& what = t[1].text;
    if (what == "body") {
      WebBrowser* b = Target(t, 2);
      if (!b->document()) throw Failure("no document");
      auto body = b->document()->get_body();
      Transcript("body of " + b->url() + ":");
      Transcript(body ? Utf8(body->get_outerHTML()) : std::string("(none)"));
    } else if (what == "styles") {
      WebBrowser* b = Target(t, 2);
      if (!b->document()) throw Failure("no document");
      auto sheets = b->document()->get_styleSheets();
      Transcript("styles of " + b->url() + ":");
      for (LONG i = 0; i < sheets->get_length(); ++i) {
        auto s = sheets->item(i).Query<IHTMLStyleSheet>();
        if (!s) continue;
        Transcript("sheet \"" + Utf8(s->get_title()) + "\"");
        auto rules = s->get_rules();
        for (LONG k = 0; k < rules->get_length(); ++k) {
          auto r = rules->item(k);
          Transcript("  " + Utf8(r->get_selectorText()) + " { " +
                     Utf8(r->get_style()->get_cssText()) + " }");
        }
      }
    } else if (what == "dir") {
      // Every file of a folder with its content, by name: no name needs spelling out.
      need(2);
      const std::string path = InSession(t[2].text);
      std::error_code ec;
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(path, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
      if (ec) throw Failure("folder " + path + " is missing");
      std::sort(names.begin(), names.end());
      Transcript("folder " + path + ":");
      for (const std::string& name : names) {
        bool ok = false;
        Transcript("file " + name + ":");
        Transcript(ReadFile(path + "/" + name, &ok));
      }
    } else if (what == "file") {
      need(2);
      bool ok = false;
      std::string path = InSession(t[2].text);
      std::string content = ReadFile(path, &ok);
      if (!ok) throw Failure("file " + path + " is missing");
      Transcript("file " + path + ":");
      Transcript(content);
    } else if (what == "reg") {
      need(2);
      std::string text;
      auto r = ExportRegistryKey(Expand(t[2].text), &text);
      if (!r.ok) throw Failure("cannot export " + t[2].text + ": " + r.error);
      Transcript(text);
    } else if (what == "windows") {
      for (auto& w : windows_)
        if (!w->closed()) DumpWindows(w->frameWindow(), 0);
      // Only the frame itself: siblings are the other windows.
    } else {
      throw ScriptError("unknown dump " + what);
    }
  } else if (c == "screenshot") {
    need(1);
    host::win::PaintAll();
    // Relative to where the session started: the system may change the current folder.
    const std::string path = Expand(t[1].text);
    std::string png = fs::path(path).is_absolute() ? path : (fs::path(startDir_) / path).string();
    if (!host::win::WriteDesktopPng(png)) throw Failure("cannot write " + t[1].text);
    Transcript("screenshot " + t[1].text);
  } else {
    throw ScriptError("unknown command " + c);
  }
}

void Session::Execute(std::size_t& index) {
  auto t = Tokenize(lines_[index]);
  if (t.empty()) return;
  if (t[0].quoted) throw ScriptError("a command must not be quoted");
  std::string echo = lines_[index];
  while (!echo.empty() && (echo.back() == '\r' || echo.back() == ' ')) echo.pop_back();
  Transcript("> " + echo);
  try {
    Command(t, index);
  } catch (const std::invalid_argument&) {
    throw ScriptError("a number was expected");
  } catch (const std::out_of_range&) {
    throw ScriptError("a number is out of range");
  } catch (const ComError& e) {
    throw Failure(std::string("the browser failed: ") + e.what());
  }
  After();
}

int Session::Run() {
  std::ifstream in(options_.file);
  if (!in) {
    std::fprintf(stderr, "marginobrowser: cannot read %s\n", options_.file.c_str());
    return 2;
  }
  std::string l;
  while (std::getline(in, l)) lines_.push_back(l);
  dir_ = fs::absolute(fs::path(options_.file)).parent_path().lexically_normal().string();

  bool fresh = options_.prefix.empty();
  if (fresh) {
    char tmpl[] = "/tmp/marginobrowser-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::fprintf(stderr, "marginobrowser: cannot make a temporary prefix\n");
      return 2;
    }
    prefix_ = tmpl;
  } else {
    prefix_ = fs::absolute(options_.prefix).lexically_normal().string();
    MakeDirs(prefix_);
  }
  docs_ = prefix_ + "/Documents";
  MakeDirs(docs_);
  host::UsePrefix(prefix_);
  host::SetDocumentsFolder(docs_);
  if (fresh) {
    // A session's transcript is the same on every machine: English locale
    // values and universal time, whatever the user's own are.
    host::WriteLocaleValues(host::LocaleValues{});
    setenv("TZ", "UTC", 1);
    tzset();
  }
  TranscriptName(docs_, "$DOCS");
  TranscriptName(prefix_, "$PREFIX");
  // Annotation files are named after page addresses with "/" as "_" and ":"
  // dropped; "{session}" and "{prefix}" stand for those folders' addresses so flattened.
  auto flatten = [](const std::string& folder) {
    std::string flat;
    for (char ch : "file://" + folder)
      if (ch != ':') flat.push_back(ch == '/' || ch == '\\' ? '_' : ch);
    return flat;
  };
  flatSession_ = flatten(dir_);
  flatPrefix_ = flatten(prefix_);
  TranscriptName(flatSession_, "{session}");
  TranscriptName(flatPrefix_, "{prefix}");
  TranscriptName("file://" + dir_, "file://$SESSION");
  TranscriptName(dir_, "$SESSION");
  // The folders above the session's, for pages that sessions in a subfolder share.
  std::string up = dir_, ups;
  for (int level = 0; level < 2; ++level) {
    up = fs::path(up).parent_path().string();
    ups += "/..";
    if (up.size() <= 1) break;
    TranscriptName("file://" + up, "file://$SESSION" + ups);
    TranscriptName(up, "$SESSION" + ups);
    TranscriptName(flatten(up), "{session" + ups + "}");
  }
  UseVirtualClock(WallTime(std::chrono::seconds(1767348000)));  // 2026-01-02 10:00 UTC

  int code = 0;
  {
    ScopedModalScript script;
    script_ = &script;
    BrowserWindow::NewWindowHandler() = [this](const std::string& url) {
      BrowserWindow* w = Open("");
      w->RequestNavigate(w->top(), url, 0, {}, {}, {});
      return w;
    };
    CheckFiles(false);
    std::size_t i = 0;
    try {
      for (; i < lines_.size(); ++i) {
        line_ = i + 1;
        Execute(i);
      }
      if (script.answerer().Unused())
        throw Failure(std::to_string(script.answerer().Unused()) + " prepared answer(s) not used");
    } catch (const ScriptError& e) {
      Transcript("error in line " + std::to_string(line_) + ": " + e.what());
      code = 2;
    } catch (const Failure& e) {
      Transcript("FAILED in line " + std::to_string(line_) + ": " + e.what());
      code = 1;
    }
    if (!options_.screenshot.empty()) {
      Pump();
      host::win::PaintAll();
      std::string png = fs::path(options_.screenshot).is_absolute()
                            ? options_.screenshot
                            : (fs::path(startDir_) / options_.screenshot).string();
      if (!host::win::WriteDesktopPng(png)) {
        Transcript("cannot write " + options_.screenshot);
        if (code == 0) code = 1;
      }
    }
    try {
      for (auto& w : windows_) w->Close();
      Pump();
      CheckFiles(code == 0);
    } catch (const std::exception& e) {
      Transcript(std::string("closing failed: ") + e.what());
      if (code == 0) code = 1;
    }
    windows_.clear();
    BrowserWindow::NewWindowHandler() = nullptr;
    script_ = nullptr;
  }
  host::com::FreeUnusedLibraries();
  ClearTranscriptNames();
  if (fresh) {
    std::error_code ec;
    fs::remove_all(prefix_, ec);
  }
  return code;
}

}  // namespace

int RunSession(const SessionOptions& options) {
  Session s(options);
  return s.Run();
}

int ShowAddress(const std::string& url, const std::string& screenshot) {
  BrowserWindow w;
  std::string address = url;
  if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0)
    address = NormalizeAddress(fs::absolute(address).lexically_normal().string());
  try {
    w.top()->Navigate(Utf16(address), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  } catch (const ComError& e) {
    std::fprintf(stderr, "marginobrowser: %s\n", e.what());
    return 1;
  }
  for (int i = 0; i < 1000 && host::win::PumpMessages() > 0; ++i) {
  }
  int code = 0;
  if (!screenshot.empty()) {
    host::win::PaintAll();
    if (!host::win::WriteDesktopPng(screenshot)) {
      std::fprintf(stderr, "marginobrowser: cannot write %s\n", screenshot.c_str());
      code = 1;
    }
  }
  w.Close();
  return code;
}

int RegisterLibrary(const std::string& path, bool unregister) {
  std::string error;
  HRESULT hr = host::com::RegisterServer(path, unregister, &error);
  std::printf("%s %s: %s\n", unregister ? "unregister" : "register", path.c_str(), Hex(hr).c_str());
  if (!error.empty()) std::fprintf(stderr, "marginobrowser: %s\n", error.c_str());
  return FAILED(hr) ? 1 : 0;
}

}  // namespace host::browser
