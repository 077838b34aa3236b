#include "delivery/mail/mime_writer.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "delivery/mail/mime_encoding.h"
#include "delivery/mail/mime_header.h"

namespace zorv {
namespace {

// A header name is a token of its own: nothing from outside may bend it.
bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 32 || c >= 127 || c == ':') return false;
  return true;
}

std::string AddressList(const std::vector<std::string>& addresses) {
  std::string out;
  for (const std::string& a : addresses) {
    const std::string clean = Trim(CleanHeaderValue(a));
    if (clean.empty()) continue;
    if (!out.empty()) out += ",\r\n ";
    out += clean;
  }
  return out;
}

void Header(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

std::string BodyPart(const MailMessage& m) {
  const BodyEncoding body = EncodeBodyText(m.Text, m.Charset);
  std::string out;
  Header(out, "Content-Type", std::string(m.Html ? "text/html" : "text/plain") + "; charset=\"" + body.Label + "\"");
  Header(out, "Content-Transfer-Encoding", "quoted-printable");
  out += "\r\n";
  out += QuotedPrintable(body.Bytes);
  return out;
}

Outcome FilePart(const MailFile& file, bool inline_, std::string& out) {
  std::optional<std::string> bytes = ReadWholeFile(file.Path);
  if (!bytes) return Outcome::Failed("Cannot read attachment " + file.Path);
  const std::string shown = file.DisplayName.empty() ? file.FileName : file.DisplayName;
  Header(out, "Content-Type", MediaTypeOf(file.FileName) + "; " + FileNameParameter("name", shown));
  Header(out, "Content-Transfer-Encoding", "base64");
  if (inline_) Header(out, "Content-ID", "<" + CleanHeaderValue(file.FileName) + ">");
  Header(out, "Content-Disposition",
         std::string(inline_ ? "inline" : "attachment") + "; " + FileNameParameter("filename", file.FileName));
  out += "\r\n";
  out += Base64Lines(*bytes);
  return {};
}

// A multipart body from already written parts.
std::string Multipart(const std::string& boundary, const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += "--" + boundary + "\r\n" + p + "\r\n";
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace

std::string MailDate(std::time_t when) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
  return text;
}

MimeStamp NewMimeStamp(const MailMessage& message) {
  std::string domain = MailDomain(message.From.Address);
  if (domain.empty()) domain = "localhost";
  return {MailDate(std::time(nullptr)), NewGuidHex() + "@" + domain, "=_zorv_" + NewGuidHex()};
}

std::string MediaTypeOf(std::string_view fileName) {
  const std::string name = ToLower(fileName);
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  static const std::pair<const char*, const char*> kTypes[] = {
      {"pdf", "application/pdf"}, {"xml", "application/xml"},  {"txt", "text/plain"},
      {"htm", "text/html"},       {"html", "text/html"},       {"png", "image/png"},
      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
      {"bmp", "image/bmp"},       {"tif", "image/tiff"},       {"tiff", "image/tiff"},
      {"mp3", "audio/mpeg"},      {"wav", "audio/wav"},        {"xls", "application/vnd.ms-excel"},
      {"xlt", "application/vnd.ms-excel"},                     {"csv", "text/csv"},
      {"zip", "application/zip"}, {"rtf", "application/rtf"},  {"eml", "message/rfc822"}};
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

Outcome WriteMimeMessage(const MailMessage& m, const MimeStamp& stamp, std::string& out) {
  out.clear();
  Header(out, "From", FormatMailbox(m.From));
  if (!m.To.empty()) Header(out, "To", AddressList(m.To));
  if (!m.Cc.empty()) Header(out, "Cc", AddressList(m.Cc));
  Header(out, "Subject", EncodeHeaderText(m.Subject));
  Header(out, "Date", CleanHeaderValue(stamp.Date));
  Header(out, "Message-ID", "<" + CleanHeaderValue(stamp.MessageId) + ">");
  if (!Trim(m.ReplyTo).empty()) Header(out, "Reply-To", CleanHeaderValue(Trim(m.ReplyTo)));
  if (!Trim(m.Organization).empty()) Header(out, "Organization", EncodeHeaderText(Trim(m.Organization)));
  if (m.ReadReceipt) Header(out, "Disposition-Notification-To", FormatMailbox(m.From));
  static const char* kPriority[] = {"1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)", "5 (Lowest)"};
  if (m.Priority >= 0 && m.Priority <= 4 && m.Priority != 2) {
    Header(out, "X-Priority", kPriority[m.Priority]);
    Header(out, "Importance", m.Priority < 2 ? "high" : "low");
  }
  for (const auto& [name, value] : m.Headers) {
    const std::string clean = CleanHeaderValue(name);
    if (IsHeaderName(clean)) Header(out, clean, EncodeHeaderText(value));
  }
  Header(out, "MIME-Version", "1.0");

  std::string content = BodyPart(m);
  if (!m.InlineImages.empty()) {
    std::vector<std::string> parts{content};
    for (const MailFile& image : m.InlineImages) {
      std::string part;
      if (Outcome read = FilePart(image, true, part); read.failed()) return read;
      parts.push_back(part);
    }
    const std::string boundary = stamp.Boundary + "_related";
    content = "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + boundary + "\"\r\n\r\n" +
              Multipart(boundary, parts);
  }
  if (!m.Attachments.empty()) {
    std::vector<std::string> parts{content};
    for (const MailFile& file : m.Attachments) {
      std::string part;
      if (Outcome read = FilePart(file, false, part); read.failed()) return read;
      parts.push_back(part);
    }
    const std::string boundary = stamp.Boundary + "_mixed";
    content = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n" +
              Multipart(boundary, parts);
  }
  out += content;
  if (!out.ends_with("\r\n")) out += "\r\n";  // the transfer ends after a line end
  return {};
}

}  // namespace zorv
