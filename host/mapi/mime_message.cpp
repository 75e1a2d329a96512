// Building and reading the handed-over message with GMime.
#include "host/mapi/mime_message.h"

#include <gmime/gmime.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace host::mapi {

namespace {

// Turns a MailMessage into RFC 5322 text with GMime, and reads that text back into a MailMessage.
// Both entry points call EnsureGMime first, so GMime is set up once before any use. Ref holds each
// GObject reference for its scope. Building adds From, the recipients, the subject (through
// KeepBlanks), the date and an X-Unsent header. The body is a multipart/mixed with the text part
// first and then one base64 part per attachment. The boundary is hashed from the content, so the
// same input always gives the same bytes. Parsing takes the subject, From and date, then passes
// each top-level part to ReadPart. The first unnamed text part becomes the body and every other
// leaf part becomes an attachment.
void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// A GObject reference that goes with its scope.
template <class T>
struct Ref {
  // The one reference this holder releases; it may be null, and copying is deleted so the
  // reference is never released twice.
  T* p = nullptr;
  explicit Ref(T* object) : p(object) {}
  ~Ref() {
    if (p) g_object_unref(p);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
};

GMimePart* TextPart(const std::string& body) {
  // The caller owns the returned reference; BuildMimeMessage wraps it in a Ref straight away.
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
  g_mime_text_part_set_text(part, body.c_str());
  g_mime_text_part_set_charset(part, "utf-8");
  return GMIME_PART(part);
}

GMimePart* AttachmentPart(const Attachment& a) {
  // The type string is split into media type and subtype, so "text/html" becomes a part of type
  // text, subtype html.
  Ref<GMimeContentType> type(g_mime_content_type_parse(nullptr, a.contentType.c_str()));
  GMimePart* part = g_mime_part_new_with_type(g_mime_content_type_get_media_type(type.p),
                                              g_mime_content_type_get_media_subtype(type.p));
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(a.bytes.data(), a.bytes.size()));
  Ref<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.p, GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.p);
  // Base64 keeps every byte of the file, whatever its lines and code page.
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_filename(part, a.fileName.c_str());
  g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
  // set_disposition replaces the header: the file name goes on it again.
  g_mime_part_set_filename(part, a.fileName.c_str());
  return part;
}

// A header's blanks at either end are folding white space to a reader: a
// subject of blanks only (or with blanks at its ends) goes as an encoded word.
void KeepBlanks(GMimeMessage* message, const std::string& subject) {
  // Only a subject that begins or ends with a blank is rewritten; "hello" stays as set_subject
  // wrote it, but "     " does not.
  if (subject.empty() || (subject.front() != ' ' && subject.back() != ' ')) return;
  GMimeHeader* header = g_mime_header_list_get_header(
      g_mime_object_get_header_list(GMIME_OBJECT(message)), "Subject");
  if (!header) return;
  // The raw value needs the subject's bytes as base64, so five blanks go out as
  // =?utf-8?b?ICAgICA=?=.
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(subject.data()), subject.size());
  // A raw header value carries its own blank after the colon and its own line end.
  const std::string raw = std::string(" =?utf-8?b?") + base64 + "?=\n";
  g_free(base64);
  // This overwrites the value set_subject wrote, which is why BuildMimeMessage calls this right
  // after setting the subject.
  g_mime_header_set_raw_value(header, raw.c_str());
}

GMimeAddressType AddressType(const std::string& kind) {
  // Any kind other than "Cc" or "Bcc", including an empty one, is addressed as To.
  if (kind == "Cc") return GMIME_ADDRESS_TYPE_CC;
  if (kind == "Bcc") return GMIME_ADDRESS_TYPE_BCC;
  return GMIME_ADDRESS_TYPE_TO;
}

std::string Bytes(GMimeDataWrapper* content) {
  Ref<GMimeStream> out(g_mime_stream_mem_new());
  // Writing the data wrapper decodes the part's transfer encoding, so the string holds the file's
  // bytes and not the base64 text.
  g_mime_data_wrapper_write_to_stream(content, out.p);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

void ReadPart(GMimeObject* object, MailMessage* message) {
  // Only leaf parts are read; a nested multipart or an attached message is skipped whole.
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  const char* file = g_mime_part_get_filename(part);
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return;
  // Only the first text part without a file name becomes the body; any later unnamed text part is
  // kept as an attachment with an empty name.
  if (!file && GMIME_IS_TEXT_PART(object) && message->body.empty()) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    message->body = text ? text : "";
    g_free(text);
    return;
  }
  Attachment a;
  a.fileName = file ? file : "";
  GMimeContentType* type = g_mime_object_get_content_type(object);
  // Rebuilt from media type and subtype only, so parameters such as charset are not kept.
  a.contentType = std::string(g_mime_content_type_get_media_type(type)) + "/" +
                  g_mime_content_type_get_media_subtype(type);
  a.bytes = Bytes(content);
  message->attachments.push_back(std::move(a));
}

}  // namespace

std::string BuildMimeMessage(const MailMessage& m) {
  EnsureGMime();
  Ref<GMimeMessage> message(g_mime_message_new(TRUE));
  if (!m.from.empty()) {
    // A From that does not parse as an address list leaves the message without a From header.
    if (InternetAddressList* from = internet_address_list_parse(nullptr, m.from.c_str())) {
      internet_address_list_append(g_mime_message_get_from(message.p), from);
      g_object_unref(from);
    }
  }
  for (const Recipient& r : m.recipients)
    g_mime_message_add_mailbox(message.p, AddressType(r.kind), r.name.c_str(), r.address.c_str());
  g_mime_message_set_subject(message.p, m.subject.c_str(), "utf-8");
  KeepBlanks(message.p, m.subject);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m.date.time_since_epoch());
  // Only whole seconds are kept, and the date is written as UTC.
  GDateTime* date = g_date_time_new_from_unix_utc(seconds.count());
  g_mime_message_set_date(message.p, date);
  g_date_time_unref(date);
  // The composer opens it as a draft for the user to address and send.
  g_mime_object_set_header(GMIME_OBJECT(message.p), "X-Unsent", "1", nullptr);
  // Each Ref gives up only this function's reference; the multipart keeps its own parts, and the
  // message keeps the multipart.
  Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  Ref<GMimePart> text(TextPart(m.body));
  g_mime_multipart_add(mixed.p, GMIME_OBJECT(text.p));
  for (const Attachment& a : m.attachments) {
    Ref<GMimePart> part(AttachmentPart(a));
    g_mime_multipart_add(mixed.p, GMIME_OBJECT(part.p));
  }
  // A boundary made from the content, so that the same message is the same bytes.
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&](const std::string& s) {
    // Each byte is XORed in and then multiplied by 1099511628211.
    for (unsigned char ch : s) hash = (hash ^ ch) * 1099511628211ull;
    // A 0xFF after each string keeps field edges apart, so a subject "ab" with body "c" hashes
    // differently from "a" with "bc". Recipients and the date do not feed the hash.
    hash = (hash ^ 0xFF) * 1099511628211ull;
  };
  mix(m.subject);
  mix(m.body);
  for (const Attachment& a : m.attachments) mix(a.fileName), mix(a.bytes);
  char boundary[40];
  // Ten prefix characters, 16 zero-padded hex digits and the terminator fit well inside 40 bytes.
  std::snprintf(boundary, sizeof boundary, "=-margino-%016llx",
                static_cast<unsigned long long>(hash));
  g_mime_multipart_set_boundary(mixed.p, boundary);
  g_mime_message_set_mime_part(message.p, GMIME_OBJECT(mixed.p));
  char* text_ = g_mime_object_to_string(GMIME_OBJECT(message.p), nullptr);
  // A failed conversion gives an empty string, not a crash.
  std::string out = text_ ? text_ : "";
  g_free(text_);
  return out;
}

bool ParseMimeMessage(const std::string& text, MailMessage* out) {
  EnsureGMime();
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
  // The message is null when the text does not parse as a message; out is left untouched.
  if (!message.p) return false;
  MailMessage m;
  if (const char* subject = g_mime_message_get_subject(message.p)) m.subject = subject;
  if (InternetAddressList* from = g_mime_message_get_from(message.p)) {
    char* s = internet_address_list_to_string(from, nullptr, FALSE);
    m.from = s ? s : "";
    g_free(s);
  }
  if (GDateTime* date = g_mime_message_get_date(message.p))
    m.date = std::chrono::system_clock::time_point(std::chrono::seconds(g_date_time_to_unix(date)));
  GMimeObject* body = g_mime_message_get_mime_part(message.p);
  // A message with no body part is refused as a whole.
  if (!body) return false;
  if (GMIME_IS_MULTIPART(body)) {
    GMimeMultipart* parts = GMIME_MULTIPART(body);
    for (int i = 0; i < g_mime_multipart_get_count(parts); ++i)
      ReadPart(g_mime_multipart_get_part(parts, i), &m);
  } else {
    ReadPart(body, &m);
  }
  *out = std::move(m);
  return true;
}

}  // namespace host::mapi
