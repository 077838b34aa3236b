#include "delivery/mail/mapi_mail_file.h"

#include <string_view>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr std::string_view kTags[] = {"[too]",  "[cc]",     "[bcc]",  "[readreceipt]", "[deliveryreceipt]", "[high]",
                                      "[normal]", "[low]", "[subject]", "[attach]", "[embed]", "[html]",
                                      "[rtf]",  "[text]",   "[send]", "[store]"};

bool IsTag(std::string_view line) {
  const std::string lower = ToLower(line);
  for (std::string_view tag : kTags)
    if (lower == tag) return true;
  return false;
}

// A value of one line: line breaks become blanks; a value that reads as a
// tag keeps a trailing blank.
std::string ValueLine(std::string_view value) {
  std::string line(value);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  if (IsTag(line)) line += ' ';
  return line + "\r\n";
}

std::string BodyLines(const std::string& body) {
  std::string out, rest = body;
  ReplaceAllExact(rest, "\r\n", "\n");
  ReplaceAllExact(rest, "\r", "\n");
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find('\n', start);
    const std::string line = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos && line.empty()) break;
    out += line + (IsTag(line) ? " " : "") + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string MapiMailText(const MapiMailContent& c) {
  std::string text = "[too]\r\n" + ValueLine(c.To);
  for (const std::string& cc : c.Cc) text += "[cc]\r\n" + (cc.empty() ? std::string() : ValueLine(cc));
  for (const std::string& bcc : c.Bcc) text += "[bcc]\r\n" + (bcc.empty() ? std::string() : ValueLine(bcc));
  if (c.ReadReceipt) text += "[readreceipt]\r\n";
  if (c.DeliveryReceipt) text += "[deliveryreceipt]\r\n";
  text += c.Priority == 0 || c.Priority == 1 ? "[high]\r\n" : c.Priority == 3 || c.Priority == 4 ? "[low]\r\n" : "[normal]\r\n";
  text += "[subject]\r\n" + ValueLine(c.Subject);
  text += "[attach]\r\n";
  for (const std::string& name : c.Attachments) text += ValueLine(name);
  if (c.Type == MapiMailContent::BodyType::Html && !c.Embedded.empty()) {
    text += "[embed]\r\n";
    for (const std::string& name : c.Embedded) text += ValueLine(name);
  }
  text += c.Type == MapiMailContent::BodyType::Html  ? "[html]\r\n"
          : c.Type == MapiMailContent::BodyType::Rtf ? "[rtf]\r\n"
                                                       : "[text]\r\n";
  text += BodyLines(c.Body);
  text += c.Send ? "[send]\r\n" : "[store]\r\n";
  return text;
}

}  // namespace zorv
