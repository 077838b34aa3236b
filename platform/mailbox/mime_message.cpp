/*
 * Parses a mail with GMime and copies what is needed into plain strings, so nothing of GMime's
 * outlives the call. The headers are read first, then a walk over the parts sorts each leaf into
 * attachment, plain text or HTML. Only after the walk are the pictures the HTML shows marked as
 * hidden, because the HTML may come after them or before them.
 */
#include "platform/mailbox/mime_message.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace zorv::mailbox {
namespace {

// Gives back the one reference its holder owns. What GMime merely lends, such as a part's content
// or an address in a list, must stay a plain pointer, or it would be released twice.
struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// GMime answers null for a missing value, which std::string cannot be built from.
std::string Text(const char* text) { return text ? text : ""; }

// The first mailbox address of a list ("Ann <ann@x.org>" gives ann@x.org).
std::string FirstAddress(InternetAddressList* list) {
  if (!list) return "";
  // Named groups in the list are passed over without looking at their members.
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
      return Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
  }
  return "";
}

std::string HeaderAddress(GMimeObject* object, const char* header) {
  const char* value = g_mime_object_get_header(object, header);
  if (!value) return "";
  GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, value));
  return FirstAddress(list.get());
}

// The decoded content of a leaf part.
std::string Content(GMimePart* part) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (!wrapper) return "";
  GPtr<GMimeStream> memory(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(wrapper, memory.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
  // The byte array belongs to the memory stream, so it is copied before the stream is released.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Text in UTF-8, whatever charset its part declares.
std::string Utf8Text(GMimePart* part) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (!wrapper) return "";
  GPtr<GMimeStream> memory(g_mime_stream_mem_new());
  GPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
  // Without a declared charset, or with UTF-8 in any letter case, the bytes pass through
  // unchanged.
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0) {
    // A charset the converter does not know gives no filter; the text is then kept in its original
    // bytes.
    if (GMimeFilter* convert = g_mime_filter_charset_new(charset, "utf-8")) {
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), convert);
      // The stream holds its own reference to the filter, so ours is dropped.
      g_object_unref(convert);
    }
  }
  g_mime_data_wrapper_write_to_stream(wrapper, filtered.get());
  // The filter may still hold converted bytes; without the flush the end of the text could be
  // missing below.
  g_mime_stream_flush(filtered.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// contentIds[i] belongs to Attachments[i]: VisitPart appends to both together, with an empty id
// when the part has none.
struct Walk {
  MimeMessage* message;
  std::vector<std::string> contentIds;  // of the parts with a file name
};

void VisitPart(GMimeObject*, GMimeObject* object, gpointer data) {
  auto& walk = *static_cast<Walk*>(data);
  // Containers are called back too, but hold no content of their own; the walk reaches their
  // children by itself.
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  const char* fileName = g_mime_part_get_filename(part);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  // The file name decides before the type does, so a text file sent along does not become the
  // mail's text.
  if (fileName && *fileName) {
    walk.message->Attachments.push_back({fileName, Content(part), false});
    walk.contentIds.push_back(Text(g_mime_object_get_content_id(object)));
    return;
  }
  if (g_mime_content_type_is_type(type, "text", "plain") && walk.message->Text.empty())
    walk.message->Text = Utf8Text(part);
  else if (g_mime_content_type_is_type(type, "text", "html") && walk.message->Html.empty())
    walk.message->Html = Utf8Text(part);
}

}  // namespace

bool ParseMimeMessage(const std::string& bytes, MimeMessage& message) {
  static std::once_flag once;
  // GMime must be initialised before its first use; threads that parse at the same time wait here
  // for the one that does it.
  std::call_once(once, [] { g_mime_init(); });
  // Clears what an earlier call left, so a failed parse does not return old fields.
  message = {};
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!parsed) return false;
  message.MessageId = Text(g_mime_message_get_message_id(parsed.get()));
  message.From = FirstAddress(g_mime_message_get_from(parsed.get()));
  // Sender stands in when From is missing or yields no mailbox.
  if (message.From.empty()) message.From = FirstAddress(g_mime_message_get_sender(parsed.get()));
  message.DeliveredTo = HeaderAddress(GMIME_OBJECT(parsed.get()), "Delivered-To");
  message.Subject = Text(g_mime_message_get_subject(parsed.get()));
  Walk walk{&message, {}};
  g_mime_message_foreach(parsed.get(), VisitPart, &walk);
  // A part the HTML shows by "cid:" is its picture, not a file of the mail.
  for (std::size_t i = 0; i < message.Attachments.size(); ++i) {
    const std::string& id = walk.contentIds[i];
    if (!id.empty() && !message.Html.empty() && message.Html.find("cid:" + id) != std::string::npos)
      message.Attachments[i].Hidden = true;
  }
  return true;
}

}  // namespace zorv::mailbox
