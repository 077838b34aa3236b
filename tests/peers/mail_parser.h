// What Python's email parser reads from a message: headers (decoded), the
// sender's name and address, and the leaf parts.
#pragma once

#include <string>
#include <vector>

namespace zorv::test {

struct ParsedPart {
  std::string ContentType, Charset, FileName, ContentId, Md5, Text;
  std::size_t Size = 0;
};

struct ParsedMail {
  std::string Failure;  // empty when the parser ran
  std::vector<std::pair<std::string, std::string>> Headers;  // in order
  std::string FromName, FromAddress;
  std::vector<ParsedPart> Parts;
  std::vector<std::string> Multiparts;  // content types of the containers
  std::vector<std::string> Defects;
  int Count(const std::string& header) const;
  std::string Header(const std::string& header) const;  // the first one
};

ParsedMail ParseMail(const std::string& bytes);
// The decoded bytes of leaf part `index` (from 0) of a message.
std::string MailPartBytes(const std::string& message, int index);
std::string Md5Of(const std::string& bytes);

}  // namespace zorv::test
