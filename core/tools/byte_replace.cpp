#include "core/tools/byte_replace.h"


#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files/path_rules.h"
#include "common/files/temporary_files.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string InFolder(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return JoinPath(folder, name);
}

unsigned char Fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string DecodeGsarBytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      out.push_back(':');
      ++i;
    } else if (text[i] == ':' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
               std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
      int value = (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
      if (value > 255) {
        out.push_back(text[i]);
        continue;
      }
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string ReplaceBytes(std::string_view data, std::string_view search, std::string_view replacement,
                         bool ignoreCase, std::size_t& count) {
  count = 0;
  if (search.empty()) return std::string(data);
  std::string out;
  out.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    bool match = i + search.size() <= data.size();
    for (std::size_t k = 0; match && k < search.size(); ++k)
      match = ignoreCase ? Fold(data[i + k]) == Fold(search[k]) : data[i + k] == search[k];
    if (match) {
      out.append(replacement);
      i += search.size();
      ++count;
    } else {
      out.push_back(data[i++]);
    }
  }
  return out;
}

ByteReplaceOutcome RunByteReplace(const std::vector<std::string>& args, const std::string& folder) {
  ByteReplaceOutcome outcome;
  std::string search, replacement;
  bool haveSearch = false, haveReplacement = false, ignoreCase = false, overwrite = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a.rfind("-s", 0) == 0) {
      search = DecodeGsarBytes(std::string_view(a).substr(2));
      haveSearch = true;
    } else if (a.rfind("-r", 0) == 0) {
      replacement = DecodeGsarBytes(std::string_view(a).substr(2));
      haveReplacement = true;
    } else if (a == "-i") {
      ignoreCase = true;
    } else if (a == "-o") {
      overwrite = true;
    } else if (a == "-f" || a == "-b") {
    } else {
      files.push_back(InFolder(folder, a));
    }
  }
  if (!haveSearch || search.empty() || files.empty() || files.size() > 2) {
    outcome.Messages = "gsar: a search text (-s) and an input file are needed\n";
    return outcome;
  }
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    outcome.Messages = "gsar: cannot open " + files[0] + "\n";
    return outcome;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  in.close();
  std::size_t count = 0;
  std::string result = ReplaceBytes(buffer.str(), search, replacement, ignoreCase, count);
  std::string target = files.size() == 2 ? files[1] : overwrite ? files[0] : "";
  if (target.empty() || !haveReplacement) {
    outcome.Messages = files[0] + ": " + std::to_string(count) + " match(es) found\n";
    outcome.Succeeded = true;
    return outcome;
  }
  // Whole or not at all: the caller takes the output file as the result.
  const std::string temporary = TemporaryBeside(target);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << result;
  out.close();
  std::error_code ec;
  if (out) fs::rename(temporary, target, ec);
  if (!out || ec) {
    fs::remove(temporary, ec);
    outcome.Messages = "gsar: cannot write " + target + "\n";
    return outcome;
  }
  outcome.Messages = files[0] + ": " + std::to_string(count) + " occurrence(s) changed\n";
  outcome.Succeeded = true;
  return outcome;
}

}  // namespace zorv
