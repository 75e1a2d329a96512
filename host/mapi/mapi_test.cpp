// The mail library as the system loads it by name: the message it leaves in
// the outbox, read back with GMime, and what it does with bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/mapi/mail_handoff.h"
#include "host/mapi/mime_message.h"
#include "host/win/clock.h"
#include "host/win/modal_service.h"
#include "platform/mapi.h"
#include "platform/modal.h"
#include "platform/system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_prefix.h"

namespace host::mapi {
namespace {

using support::testing::ReadAll;
using support::testing::ScopedEnv;

// These tests load the mail library by its platform name, take its MAPISendMail entry and send a
// message. The fixture sets MARGINO_MAIL_OUTBOX and a fixed virtual clock, so each message lands
// as an .eml file in OutboxDir() with a known date. Each file is read back and parsed with
// ParseMimeMessage, which checks the subject, body, date, attachment bytes and names, and the
// recipients. Other tests check the error codes for bad input, when the desktop composer is used,
// and how the name-based loader handles a missing or broken library.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lists the .eml files now in the outbox, sorted, so the first message comes before the second.
// With the error_code overload, a missing outbox directory gives an empty list instead of an
// exception.
std::vector<std::string> Outbox() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(OutboxDir(), ec))
    if (e.path().extension() == ".eml") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The library loaded by its platform name, with the outbox as the way out.
class MailLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is looked up the way the system would look it up; every test in the fixture needs
    // both the module and its entry point, so either failing stops the test.
    module_ = LoadLibrary("MAPI32.DLL");
    ASSERT_NE(module_, nullptr);
    send_ = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(module_, "MAPISendMail"));
    ASSERT_NE(send_, nullptr);
    // The clock is fixed at this count of seconds since the epoch; the first test expects exactly
    // this count back as the message date.
    host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::seconds(1767348000));
  }
  void TearDown() override {
    // Restores the real clock before the module goes, so later tests do not see the fixed time.
    host::win::UseRealClock();
    FreeLibrary(module_);
  }

  // A message as the system makes it: five blanks and one attached file.
  ULONG SendFile(std::string path, FLAGS flags = MAPI_DIALOG, const char* shownName = nullptr) {
    // Each field is a local std::string because the MAPI structs take non-const char pointers;
    // they must live until send_ returns.
    std::string blanks = "     ", subject = blanks, text = blanks,
                name = shownName ? shownName : "";
    MapiFileDesc file;
    file.flFlags = MAPI_OLE_STATIC;
    file.lpszPathName = path.data();
    // With no shown name the field stays null, and the first test expects the library to take the
    // attachment name from the path instead.
    file.lpszFileName = shownName ? name.data() : nullptr;
    MapiMessage m;
    m.lpszSubject = subject.data();
    m.lpszNoteText = text.data();
    m.nFileCount = 1;
    m.lpFiles = &file;
    // Session and window handle are 0 and the reserved argument is 0; only the message and flags
    // vary between tests.
    return send_(0, 0, &m, flags, 0);
  }

  support::testing::ScopedPrefix prefix_;
  // Set to "1" for the fixture's whole lifetime, so mail goes to the outbox and not to a desktop
  // composer, as the MailComposer test's "outbox asked for" case shows.
  ScopedEnv outbox_{"MARGINO_MAIL_OUTBOX", "1"};
  HMODULE module_ = nullptr;
  LPMAPISENDMAIL send_ = nullptr;
};

TEST_F(MailLibrary, TheOutboxMessageParsesWithSubjectBodyAndTheFileAttached) {
  const std::string file = prefix_.documents() + "/file___page.html.html";
  const std::string bytes =
      "<html><head>\r\n<!--\r\n<MARGINO>\r\n\xE4\r\n-->\r\n</head></html>\r\n";
  WriteAll(file, bytes);
  ASSERT_EQ(SendFile(file), SUCCESS_SUCCESS);
  const auto written = Outbox();
  ASSERT_EQ(written.size(), 1u);
  // Numbering starts at 1 in an empty outbox.
  EXPECT_EQ(std::filesystem::path(written[0]).filename(), "message-1.eml");
  const std::string raw = ReadAll(written[0]);
  EXPECT_NE(raw.find("X-Unsent: 1"), std::string::npos) << raw;
  MailMessage m;
  ASSERT_TRUE(ParseMimeMessage(raw, &m)) << raw;
  EXPECT_EQ(m.subject, "     ");
  EXPECT_EQ(m.body, "     ");
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(m.date.time_since_epoch()).count(),
            1767348000);
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].fileName, "file___page.html.html");
  // No content type was given, so this is the default from the Attachment struct.
  EXPECT_EQ(m.attachments[0].contentType, "text/html");
  EXPECT_EQ(m.attachments[0].bytes, bytes) << "every byte of the file, line ends included";
  // A second mail is a second message; the first stays.
  ASSERT_EQ(SendFile(file), SUCCESS_SUCCESS);
  // written still holds the first listing, so the next line checks that the first file was not
  // rewritten.
  EXPECT_EQ(Outbox().size(), 2u);
  EXPECT_EQ(ReadAll(written[0]), raw);
}

TEST_F(MailLibrary, AttachmentNamesThatHeadersCannotHoldAsTheyAreAreEncoded) {
  struct Case {
    const char* label;
    const char* ansiName;  // as the system hands it (Windows-1252)
    const char* utf8Name;  // as the recipient sees it
  };
  const Case cases[] = {
      {"plain", "notes.html", "notes.html"},
      {"blanks and specials", "my notes; (draft) \"1\".html", "my notes; (draft) \"1\".html"},
      {"Latin-1 letters",
       "\xC4rger \xFC"
       "ber Stra\xDF"
       "e.html",
       "Ärger über Straße.html"},
      {"long",
       "http___www.example.org_a_very_long_path_that_goes_on_and_on_and_on_and_on_and_on_"
       "beyond_any_header_line.html",
       "http___www.example.org_a_very_long_path_that_goes_on_and_on_and_on_and_on_and_on_"
       "beyond_any_header_line.html"},
  };
  const std::string file = prefix_.documents() + "/attached.html";
  WriteAll(file, "<html></html>");
  for (const Case& c : cases) {
    // The outbox is emptied for each case, so each case expects exactly one file.
    std::filesystem::remove_all(OutboxDir());
    ASSERT_EQ(SendFile(file, MAPI_DIALOG, c.ansiName), SUCCESS_SUCCESS) << c.label;
    const auto written = Outbox();
    ASSERT_EQ(written.size(), 1u) << c.label;
    const std::string raw = ReadAll(written[0]);
    MailMessage m;
    ASSERT_TRUE(ParseMimeMessage(raw, &m)) << c.label;
    ASSERT_EQ(m.attachments.size(), 1u) << c.label;
    EXPECT_EQ(m.attachments[0].fileName, c.utf8Name) << c.label << "\n" << raw;
    // Headers are 7-bit: a name with other characters goes by RFC 2231.
    for (char ch : raw.substr(0, raw.find("\r\n\r\n")))
      ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80) << c.label << "\n" << raw;
    // Only names whose ANSI bytes differ from their UTF-8 form must use the RFC 2231 form; the
    // long ASCII name is checked for 7-bit headers and a correct round trip only.
    if (std::string(c.utf8Name) != c.ansiName) {
      EXPECT_NE(raw.find("filename*="), std::string::npos) << c.label << "\n" << raw;
    }
  }
}

TEST_F(MailLibrary, BadInputIsRefusedWithItsCodeAndNothingLeftInTheOutbox) {
  // Message boxes are scripted and logged for this test, so no real box waits for a user.
  host::win::ScopedModalScript boxes;
  const std::string missing = prefix_.documents() + "/none.html";
  // The compose window tells the user of a missing file; without it only the code does.
  boxes->Reply(IDOK);
  EXPECT_EQ(SendFile(missing), MAPI_E_ATTACHMENT_NOT_FOUND);
  const auto log = host::win::ModalLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].box.text.find(u"none.html"), std::u16string::npos);
  EXPECT_EQ(SendFile(""), MAPI_E_ATTACHMENT_NOT_FOUND) << "no box without the compose window? "
                                                          "(it has one: answered below)";
  // Without the compose window, a message with no recipients is refused for that reason first,
  // even though its file is also missing.
  EXPECT_EQ(SendFile(missing, 0), MAPI_E_UNKNOWN_RECIPIENT) << "nobody to send it to";
  // A directory path gets the same code as a missing file when there are no recipients, because
  // the recipient check comes first.
  EXPECT_EQ(SendFile(prefix_.documents(), 0), MAPI_E_UNKNOWN_RECIPIENT);
  EXPECT_EQ(send_(0, 0, nullptr, MAPI_DIALOG, 0), MAPI_E_INVALID_MESSAGE);
  // None of the refused calls above leaves a message behind.
  EXPECT_TRUE(Outbox().empty());
}

TEST_F(MailLibrary, WithoutTheComposeWindowTheRecipientsAreAddressed) {
  const std::string file = prefix_.documents() + "/a.html";
  WriteAll(file, "x");
  // The "SMTP:" prefix is expected to be dropped from the To header, and the Cc entry has only a
  // name, which the header uses as the address.
  std::string to = "Ann", toAddress = "SMTP:ann@example.org", cc = "bob@example.org";
  MapiRecipDesc recips[2];
  recips[0].ulRecipClass = MAPI_TO;
  recips[0].lpszName = to.data();
  recips[0].lpszAddress = toAddress.data();
  // Class 2 is MAPI_CC in Simple MAPI, written as a number here; the test expects a Cc header from
  // it.
  recips[1].ulRecipClass = 2;
  recips[1].lpszName = cc.data();
  std::string path = file;
  MapiFileDesc f;
  f.lpszPathName = path.data();
  MapiMessage m;
  m.nRecipCount = 2;
  m.lpRecips = recips;
  m.nFileCount = 1;
  m.lpFiles = &f;
  ASSERT_EQ(send_(0, 0, &m, 0, 0), SUCCESS_SUCCESS);
  ASSERT_EQ(Outbox().size(), 1u);
  const std::string raw = ReadAll(Outbox()[0]);
  EXPECT_NE(raw.find("To: Ann <ann@example.org>"), std::string::npos) << raw;
  EXPECT_NE(raw.find("Cc: bob@example.org"), std::string::npos) << raw;
  // A class outside the Simple MAPI recipient classes makes the whole send fail.
  recips[1].ulRecipClass = 7;
  EXPECT_EQ(send_(0, 0, &m, 0, 0), MAPI_E_BAD_RECIPTYPE);
}

TEST(MailComposer, TheDesktopIsUsedOnlyWhereThereIsOneAndNotAskedAway) {
  struct Case {
    const char* label;
    const char* display;
    const char* outbox;
    const char* path;
    bool desktop;
  };
  const std::string tools = std::filesystem::temp_directory_path() / "margino-mapi-bin";
  std::filesystem::create_directories(tools);
  WriteAll(tools + "/xdg-email", "#!/bin/sh\nexit 0\n");
  // owner_all makes the script executable, which the "a desktop with xdg-email" case needs.
  std::filesystem::permissions(tools + "/xdg-email", std::filesystem::perms::owner_all);
  const Case cases[] = {
      {"a desktop with xdg-email", ":0", nullptr, tools.c_str(), true},
      {"no desktop", nullptr, nullptr, tools.c_str(), false},
      {"outbox asked for", ":0", "1", tools.c_str(), false},
      {"no xdg-email", ":0", nullptr, "/nonexistent", false},
  };
  for (const Case& c : cases) {
    // WAYLAND_DISPLAY is null in every case, so DISPLAY alone stands for a desktop. The composer
    // is expected only when there is a display, no outbox request and an xdg-email on PATH.
    ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr),
        outbox("MARGINO_MAIL_OUTBOX", c.outbox), path("PATH", c.path);
    EXPECT_EQ(DesktopComposerAvailable(), c.desktop) << c.label;
  }
  std::filesystem::remove_all(tools);
}

TEST(LibrariesByName, MissingOrBrokenLibrariesAreNotLoaded) {
  const std::string dir = std::filesystem::temp_directory_path() / "margino-mapi-libs";
  std::filesystem::create_directories(dir);
  {
    // While this points at the scratch directory, the loader looks only there: first with no file,
    // then with a file that is not a shared object.
    ScopedEnv path("MARGINO_LIBRARY_PATH", dir.c_str());
    EXPECT_EQ(LoadLibrary("MAPI32.DLL"), nullptr) << "missing";
    WriteAll(dir + "/mapi32.so", "not a library");
    EXPECT_EQ(LoadLibrary("MAPI32.DLL"), nullptr) << "broken";
    EXPECT_EQ(LoadLibrary(""), nullptr);
  }
  // Once the scope ends, the library is found again under a lower-case name.
  HMODULE found = LoadLibrary("mapi32.dll");
  ASSERT_NE(found, nullptr) << "any case of the name";
  EXPECT_EQ(GetProcAddress(found, "NoSuchEntry"), nullptr);
  EXPECT_NE(GetProcAddress(found, "MAPISendMail"), nullptr);
  EXPECT_TRUE(FreeLibrary(found));
  OSVERSIONINFO version;
  ASSERT_TRUE(GetVersionEx(&version));
  // The major version must be above 3 for callers that look for Simple MAPI in the registry.
  EXPECT_TRUE(version.dwMajorVersion > 3) << "later than 3.51: Simple MAPI is in the registry";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host::mapi
