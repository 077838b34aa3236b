// The hand-over file of one mail for the client viewer (MapiMail.txt): tag
// lines, each followed by its values, in a fixed order. UTF-8, CR LF.
//
// The viewer reads whole lines: a line that equals a tag switches the
// section. Values are therefore made one line, and a body line that would
// read as a tag is written with a trailing blank.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct MapiMailContent {
  std::string To;  // ';'-separated
  // One [cc] ([bcc]) tag per entry; an entry that is no address leaves its
  // tag without a value (empty text).
  std::vector<std::string> Cc, Bcc;
  bool ReadReceipt = false;
  bool DeliveryReceipt = false;
  int Priority = -1;  // EmailPriority's index: 0, 1 high; 2 or none normal; 3, 4 low
  std::string Subject;
  std::vector<std::string> Attachments;  // file names inside the job folder
  std::vector<std::string> Embedded;     // pictures of an HTML body, likewise
  enum class BodyType { Html, Rtf, Text } Type = BodyType::Text;
  std::string Body;
  bool Send = false;  // [send]: the mail client sends it; else [store]
};

std::string MapiMailText(const MapiMailContent& content);

}  // namespace zorv
