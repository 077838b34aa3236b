/*
 * Reads a vCard in two passes: the first joins folded lines, the second takes each line apart at
 * its first colon and files the value by property name. Unfolding has to come first, since a fold
 * may fall inside a name or an escape. Unknown properties and lines without a colon are skipped,
 * and a missing property leaves its field empty.
 */
#include "platform/mailbox/vcard.h"

#include <strings.h>

#include <vector>

namespace zorv::mailbox {
namespace {

std::string Unescaped(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The parts of a structured value split at unescaped ';'.
std::vector<std::string> Components(const std::string& value) {
  // Starts with one part, so even an empty value gives one and the caller may read n[0] unchecked.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      // The pair is kept whole while splitting and undone only afterwards: "Lee\;Roe;Ann" gives
      // "Lee;Roe" and "Ann".
      parts.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += value[i];
    }
  }
  for (std::string& part : parts) part = Unescaped(part);
  return parts;
}

}  // namespace

VCard ParseVCard(const std::string& text) {
  // Unfold: a line break followed by a blank or TAB continues the line.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
        // Only the one blank that marks the fold is dropped; further blanks belong to the value.
        ++i;
        continue;
      }
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  // The last line may end without a line break.
  if (!line.empty()) lines.push_back(line);

  VCard card;
  for (const std::string& l : lines) {
    const std::size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string name = l.substr(0, colon);
    // Parameters go before the group does, so a dot inside a parameter is not taken for the
    // group's: "item1.EMAIL;TYPE=a.b" becomes "item1.EMAIL", then "EMAIL".
    name = name.substr(0, name.find(';'));
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);  // group.PROP
    const std::string value = l.substr(colon + 1);
    if (strcasecmp(name.c_str(), "UID") == 0) {
      card.Uid = Unescaped(value);
    } else if (strcasecmp(name.c_str(), "FN") == 0) {
      card.FormattedName = Unescaped(value);
    } else if (strcasecmp(name.c_str(), "N") == 0) {
      const std::vector<std::string> n = Components(value);
      card.Surname = n[0];
      // Later parts of N may be left out altogether.
      if (n.size() > 1) card.Given = n[1];
      if (n.size() > 2) card.Middle = n[2];
    } else if (strcasecmp(name.c_str(), "EMAIL") == 0) {
      if (card.Email.empty()) card.Email = Unescaped(value);
    } else if (strcasecmp(name.c_str(), "KIND") == 0 || strcasecmp(name.c_str(), "X-ADDRESSBOOKSERVER-KIND") == 0) {
      card.Group = strcasecmp(value.c_str(), "group") == 0;
    }
  }
  return card;
}

}  // namespace zorv::mailbox
