#include "delivery/mail/html_mail_body.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <pugixml.hpp>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Lower case for finding positions: ASCII letters only, so every position in
// the copy is the same byte in the original.
std::string SearchCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsUnquotedValueChar(unsigned char c) {
  return c == '-' || c == '.' || c == '/' || c == '\\' || c == '_' || (c >= '0' && c <= '9') ||
         (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 128 && c <= 254);
}

struct Reference {
  char Quote = 0;  // '"', '\'', '(' or 0 for the unquoted form
  std::string Value;
};

// Every reference of `attribute`, its value taken from the original text.
std::vector<Reference> FindReferences(std::string_view text, std::string_view attribute, bool unquoted) {
  const std::string lower = SearchCopy(text);
  const std::string attr = SearchCopy(attribute);
  std::vector<Reference> found;
  std::size_t at = 0;
  while ((at = lower.find(attr, at)) != std::string::npos) {
    std::size_t start = at + attr.size();
    at = start;
    if (start >= text.size()) break;
    const char next = text[start];
    Reference ref;
    std::size_t end = start;
    if (next == '"' || next == '\'' || next == '(') {
      ref.Quote = next;
      ++start;
      end = text.find_first_of("\"')", start);
      if (end == std::string::npos) break;
    } else if (unquoted) {
      while (end < text.size() && IsUnquotedValueChar(static_cast<unsigned char>(text[end]))) ++end;
    } else {
      continue;
    }
    ref.Value = std::string(text.substr(start, end - start));
    found.push_back(ref);
    at = end;
  }
  return found;
}

std::string Quoted(char quote, std::string_view value) {
  const char close = quote == '(' ? ')' : quote;
  return std::string(1, quote) + std::string(value) + close;
}

bool IsWebPage(std::string_view value) {
  return ContainsIgnoreCase(value, ".htm") || ContainsIgnoreCase(value, ".asp");
}

std::string ParentOf(const std::string& folderWithSlash) {
  fs::path p(folderWithSlash.substr(0, folderWithSlash.size() - 1));
  return WithTrailingSlash(p.parent_path().string());
}

}  // namespace

std::string MakeBodyUrlsAbsolute(std::string_view body, const std::string& templateFile, std::string_view attribute) {
  const std::string folder = WithTrailingSlash(fs::path(templateFile).parent_path().string());
  const std::string parent = ParentOf(folder);
  const std::string grandparent = ParentOf(parent);
  std::string text(body);
  ReplaceAllIgnoreCase(text, "..\\..\\", grandparent);
  ReplaceAllIgnoreCase(text, "../../", grandparent);
  ReplaceAllIgnoreCase(text, "..\\", parent);
  ReplaceAllIgnoreCase(text, "../", parent);

  std::vector<std::string> listed;
  for (const Reference& ref : FindReferences(text, attribute, true)) {
    if (ref.Value.size() <= 4) continue;
    const std::string value = NativePath(ref.Value);
    std::string absolute = value;
    if (!StartsWith(value, "/") && FileExistsDecoded(folder + value)) absolute = folder + value;
    bool known = false;
    for (const std::string& l : listed) known = known || l == absolute;
    if (known || !FileExistsDecoded(absolute) || IsWebPage(absolute) || absolute == ref.Value) continue;
    listed.push_back(absolute);
    for (char quote : {'"', '\'', '('})
      ReplaceAllIgnoreCase(text, std::string(attribute) + Quoted(quote, ref.Value),
                           std::string(attribute) + Quoted(quote, absolute));
    if (ref.Quote == 0) {
      // Only whole unquoted values: the next character ends the value.
      std::string rebuilt;
      const std::string lower = SearchCopy(text);
      const std::string search = SearchCopy(std::string(attribute) + ref.Value);
      std::size_t from = 0, at;
      while ((at = lower.find(search, from)) != std::string::npos) {
        const std::size_t end = at + search.size();
        rebuilt += text.substr(from, at - from);
        if (end < text.size() && IsUnquotedValueChar(static_cast<unsigned char>(text[end]))) {
          rebuilt += text.substr(at, search.size());
        } else {
          rebuilt += std::string(attribute) + "\"" + absolute + "\"";
        }
        from = end;
      }
      text = rebuilt + text.substr(from);
    }
  }
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

std::string ApplyIncludes(std::string_view body, const std::string& baseFolder, const MailFileGate& gate) {
  std::string text(body);
  for (int rounds = 0; rounds < 1000; ++rounds) {
    const std::string lower = SearchCopy(text);
    const std::size_t open = lower.find("<include>");
    if (open == std::string::npos) break;
    const std::size_t close = lower.find("</include>", open);
    if (close == std::string::npos) break;
    const std::string raw = text.substr(open + 9, close - open - 9);
    std::string name;
    for (char c : raw)
      if (c != '"' && c != '\'' && c != '\r' && c != '\n') name += c;
    name = NativePath(Trim(name));
    std::string content;
    if (!name.empty()) {
      std::string path = name;
      if (!StartsWith(path, "/")) path = baseFolder.empty() ? std::string() : JoinPath(baseFolder, path);
      std::error_code ec;
      if (!path.empty() && fs::is_regular_file(path, ec) && gate && gate(fs::weakly_canonical(path, ec).string())) {
        content = ReadWholeFile(path).value_or(std::string());
        if (ContainsIgnoreCase(content, "<include>")) content.clear();  // no nesting
      }
    }
    ReplaceAllIgnoreCase(text, "<include>" + raw + "</include>", content);
  }
  return text;
}

namespace {

// The existing, allowed pictures a body's quoted references name, each once.
std::vector<std::string> PicturesToCarry(std::string_view text, std::string_view attribute, const MailFileGate& gate) {
  std::vector<std::string> listed;
  for (const Reference& ref : FindReferences(text, attribute, false)) {
    if (ref.Value.size() <= 4 || !StartsWith(ref.Value, "/") || !FileExistsDecoded(ref.Value)) continue;
    bool known = false;
    for (const std::string& l : listed) known = known || l == ref.Value;
    std::error_code ec;
    const std::string onDisk = DecodeSpaces(ref.Value);
    if (known || !fs::is_regular_file(onDisk, ec) || !gate || !gate(fs::weakly_canonical(onDisk, ec).string()))
      continue;
    listed.push_back(ref.Value);
  }
  return listed;
}

// The name a picture travels under, with its references rewritten to it.
std::string CarryPicture(std::string& text, std::string_view attribute, const std::string& path) {
  const std::string name = StripSpaces(fs::path(path).filename().string());
  for (char quote : {'"', '\'', '('})
    ReplaceAllIgnoreCase(text, std::string(attribute) + Quoted(quote, path),
                         std::string(attribute) + Quoted(quote, "cid:" + name));
  return name;
}

}  // namespace

void EmbedImagesSmtp(MailMessage& message, std::string_view attribute, const MailFileGate& gate) {
  for (const std::string& path : PicturesToCarry(message.Text, attribute, gate)) {
    const std::string name = CarryPicture(message.Text, attribute, path);
    message.InlineImages.push_back({DecodeSpaces(path), name, name});
  }
}

std::string EmbedImagesMapi(std::string_view body, std::string_view attribute, const std::string& handoverFolder,
                            std::string& embedList, const MailFileGate& gate,
                            const std::function<void(const std::string& name)>& copied) {
  std::string text(body);
  for (const std::string& path : PicturesToCarry(text, attribute, gate)) {
    const std::string name = CarryPicture(text, attribute, path);
    std::error_code ec;
    fs::create_directories(handoverFolder, ec);
    fs::copy_file(DecodeSpaces(path), JoinPath(handoverFolder, ConfinedComponent(name)),
                  fs::copy_options::overwrite_existing, ec);
    if (!embedList.empty()) embedList += "\r\n";
    embedList += name;
    if (copied) copied(name);
  }
  return text;
}

std::string OneLineText(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "\r\n", " ");
  ReplaceAllExact(s, "  ", " ");
  return s;
}

std::string TakeFirstLine(std::string& text) {
  const std::size_t at = text.find("\r\n");
  if (at == std::string::npos) {
    std::string line = std::move(text);
    text.clear();
    return line;
  }
  std::string line = text.substr(0, at);
  text.erase(0, at + 2);
  return line;
}

std::string AppendDeliveredViaFooter(std::string_view body, std::string_view displayName) {
  std::string text(body);
  if (displayName.empty() || ContainsIgnoreCase(text, displayName)) return text;
  ReplaceAllIgnoreCase(text, "</html>",
                       "<p align=center style='margin-bottom:12.0pt;text-align:center'><span "
                       "style='font-size:7.0pt;font-family:\"Calibri\",\"sans-serif\";color:silver'>Automatically "
                       "created and delivered via " +
                           std::string(displayName) + "</span></p></html>");
  return text;
}

void SubstituteValueRanges(std::string& text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty() || ContainsIgnoreCase(value, placeholder)) return;
  const std::string open = std::string(placeholder) + "(";
  std::size_t at;
  while ((at = FindIgnoreCase(text, open)) != std::string::npos) {
    const std::size_t start = at + open.size();
    const std::size_t comma = text.find(',', start);
    const std::size_t close = text.find(')', start);
    if (close == std::string::npos || comma == std::string::npos || comma > close) return;
    const long long from = ToIntDef(text.substr(start, comma - start), 0);
    const long long to = ToIntDef(text.substr(comma + 1, close - comma - 1), 0);
    if (from <= 0 || to <= 0) return;
    std::string part;
    long long index = 0;
    for (std::size_t pos = 0; pos < value.size();) {
      std::size_t length = 1;
      DecodeUtf8At(value, pos, length);
      ++index;
      if (index >= from && index <= to) part.append(value.substr(pos, length));
      pos += length;
    }
    ReplaceAllIgnoreCase(text, text.substr(at, close + 1 - at), part);
  }
  ReplaceAllIgnoreCase(text, placeholder, value);
}

std::string ExpandHtmlRows(const std::string& xmlFile, std::string_view templateText,
                           const std::vector<std::string>& itemVariables) {
  std::string text(templateText);
  std::error_code ec;
  if (xmlFile.empty() || !fs::is_regular_file(xmlFile, ec)) return text;
  pugi::xml_document doc;
  if (!doc.load_file(xmlFile.c_str())) return text;
  const pugi::xml_node root = doc.document_element();

  // A text no template holds stands for the row when none is named.
  std::string row = "\x01\x02no row\x02\x01";
  const std::string lower = SearchCopy(text);
  for (const std::string& name : itemVariables) {
    const std::size_t at = lower.find(SearchCopy("%" + name + "%"));
    if (at == std::string::npos) continue;
    const std::size_t trStart = lower.rfind("<tr", at);
    const std::size_t start = trStart == std::string::npos ? 0 : trStart;
    const std::size_t trEnd = lower.find("</tr>", at);
    const std::size_t end = trEnd == std::string::npos ? text.size() : trEnd + 5;
    row = text.substr(start, end - start);
    break;
  }

  std::vector<std::string> itemNames;
  for (pugi::xml_node item : root.children()) {
    if (item.type() != pugi::node_element || !item.first_child() || item.first_child().type() != pugi::node_element)
      continue;
    std::string copy = row;
    for (pugi::xml_node field : item.children()) {
      if (field.type() != pugi::node_element) continue;
      SubstituteValueRanges(copy, "%" + std::string(field.name()) + "%", field.text().get());
      itemNames.push_back(field.name());
    }
    ReplaceAllIgnoreCase(text, row, copy + row);
  }
  ReplaceAllIgnoreCase(text, row, "");
  for (pugi::xml_node header : root.children()) {
    if (header.type() != pugi::node_element) continue;
    if (header.first_child() && header.first_child().type() == pugi::node_element) continue;
    SubstituteValueRanges(text, "%" + std::string(header.name()) + "%", header.text().get());
  }
  for (const std::string& name : itemNames) {
    if (text.find('%') == std::string::npos) break;
    ReplaceAllIgnoreCase(text, "%" + name + "%", "");
  }
  return text;
}

std::string PrepareHtmlBody(const std::string& templateFile, const MailFileGate& gate,
                            const std::function<std::string(std::string_view)>& expand, const std::string& xmlFile,
                            const std::vector<std::string>& itemVariables) {
  std::optional<std::string> loaded = ReadWholeFile(templateFile);
  if (!loaded) return {};
  const std::string folder = fs::path(templateFile).parent_path().string();
  std::string body = ExpandHtmlRows(xmlFile, ApplyIncludes(*loaded, folder, gate), itemVariables);
  if (expand) body = expand(body);
  for (std::string_view attribute : {"src=", "href=", "background=", "value=", ":url"})
    body = MakeBodyUrlsAbsolute(body, templateFile, attribute);
  return body;
}

}  // namespace zorv
