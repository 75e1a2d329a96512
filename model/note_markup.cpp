// Opening tags and stamp texts of annotations.
#include "model/note_markup.h"

#include "model/creation_defaults.h"
#include "model/my_doc.h"
#include "platform/system.h"
#include "platform/text.h"

// Only the four characters that can end a double-quoted value or open markup are replaced. The
// apostrophe passes through, so the result belongs between double quotes only. The reserve covers
// the unescaped size; each escape grows the string past it.
std::u16string EscapeAttributeValue(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        escaped += u"&amp;";
        break;
      case u'"':
        escaped += u"&quot;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The owner is prefixed only when it differs exactly from the current user, so "ME" against "me"
// still gets the prefix. Without a document the user is empty, and any non-empty owner is shown.
std::u16string stampText(const aNote& note) {
  std::u16string stamp;
  const std::u16string user = note.doc ? note.doc->currentUser() : std::u16string();
  if (note.owner != user) stamp = note.owner + u", ";
  const SYSTEMTIME time = SystemTimeFromDateTime(note.timestamp);
  stamp += AnsiToWide(GetDateFormat(LOCALE_USER_DEFAULT, time));
  stamp += u' ';
  stamp += AnsiToWide(GetTimeFormat(LOCALE_USER_DEFAULT, time));
  return stamp;
}

// The tag is built in UTF-16 and narrowed once at the end, so characters the code page lacks
// become "?". The id stays unquoted because it holds only "s" and an integer.
std::string openTag(const aNote& note) {
  std::u16string tag = u"<SPAN class=\"" + EscapeAttributeValue(note.kind) + u"\" id=s" +
                       AnsiToWide(std::to_string(note.number));
  if (!note.isNote()) tag += u" title=\"" + EscapeAttributeValue(stampText(note)) + u"\"";
  tag += u">";
  return WideToAnsi(tag);
}
