/*
 * Reads single job-control lines and turns the few that matter into page defaults or a change of
 * language. A line is put in upper case, split into words and matched by position, so letter case
 * and spaces around "=" make no difference. Lines of another shape leave the defaults alone and
 * return Unchanged.
 */
#include "platform/pcl/pcl_job_control.h"

#include <cctype>
#include <string>
#include <vector>

namespace zorv::pcl {
namespace {

std::string Upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Words of a line with "=" as a word of its own: "SET PAPER = A4" and
// "SET PAPER=A4" read the same.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      flush();
    } else if (c == '=') {
      flush();
      words.emplace_back("=");
    } else {
      word += c;
    }
  }
  // The last word has no separator after it.
  flush();
  return words;
}

}  // namespace

bool IsJobControlLine(std::string_view text) {
  return text.size() >= 4 && Upper(text.substr(0, 4)) == "@PJL";
}

JobLanguage ApplyJobControlLine(std::string_view line, JobDefaults& defaults) {
  if (!IsJobControlLine(line)) return JobLanguage::Unchanged;
  std::vector<std::string> w = Words(Upper(line.substr(4)));
  // "SET name = value", "DEFAULT name = value", "ENTER LANGUAGE = name".
  if (w.size() < 4 || w[2] != "=") return JobLanguage::Unchanged;
  const std::string& verb = w[0];
  const std::string& name = w[1];
  const std::string& value = w[3];
  if (verb == "ENTER" && name == "LANGUAGE") {
    if (value == "PCL") return JobLanguage::Pcl;
    if (value == "PCLXL") return JobLanguage::PclXl;
    if (value == "POSTSCRIPT") return JobLanguage::PostScript;
    if (value == "HPGL2") return JobLanguage::HpGl2;
    return JobLanguage::Other;
  }
  if (verb != "SET" && verb != "DEFAULT") return JobLanguage::Unchanged;
  if (name == "PAPER") {
    // An unknown paper name keeps the earlier default instead of clearing it.
    if (auto paper = PaperFromName(value)) defaults.paper = paper;
  } else if (name == "ORIENTATION") {
    if (value == "PORTRAIT") defaults.landscape = false;
    if (value == "LANDSCAPE") defaults.landscape = true;
  }
  return JobLanguage::Unchanged;
}

}  // namespace zorv::pcl
