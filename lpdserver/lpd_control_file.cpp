#include "lpdserver/lpd_control_file.h"

#include <cctype>

#include "common/text/text_helpers.h"

namespace zorv::lpd {

namespace {

struct TypeLetter {
  char letter;
  unsigned char code;
  const char* logged;  // nullptr: set silently
};

constexpr TypeLetter kTypeLetters[] = {
    {'l', lp_plain, "lp_plain"}, {'f', lp_ascii, "lp_ascii"},  {'d', lp_dvi, nullptr},
    {'g', lp_plot, nullptr},     {'n', lp_ditroff, nullptr},   {'o', lp_ps, "lp_ps"},
    {'p', lp_pr, "lp_pr"},       {'r', lp_fortran, nullptr},   {'t', lp_troff, nullptr},
    {'v', lp_raster, "lp_raster"}, {'c', lp_cif, nullptr},
};

void ParseLine(std::string_view line, LpdControlData& data, const LpdLogSink& log) {
  if (line.empty()) return;
  const std::string value(line.substr(1));
  switch (line[0]) {
    case 'C': data.SenderHostName = value; log("SenderHostName: " + value); return;
    case 'H': data.OriginHostName = value; log("OriginHostName: " + value); return;
    case 'J': data.JobName = value; log("JobName: " + value); return;
    case 'L': data.Banner = value; log("Banner: " + value); return;
    case 'M': data.UserMail = value; log("UserMail: " + value); return;
    case 'N':
      if (data.Title.empty()) {
        data.Title = value;
        log("Title(N): " + value);
      }
      return;
    case 'P': data.ResponsibleUser = value; log("ResponsibleUser: " + value); return;
    case 'T': data.Title = value; log("Title: " + value); return;
    case 'U': data.Unlink = true; return;
    default: break;
  }
  for (const TypeLetter& t : kTypeLetters) {
    if (line[0] != t.letter) continue;
    data.PrintType = t.code;
    if (t.logged) log(std::string("PrintType: ") + t.logged);
    return;
  }
}

std::string_view SizeField(std::string_view line) {
  if (line.size() < 2) return {};
  const std::size_t dfa = line.find("dfA", 1);
  if (dfa == std::string_view::npos) return {};
  return line.substr(1, dfa - 1);
}

}  // namespace

void ParseLpdControlFile(std::string_view text, LpdControlData& data, const LpdLogSink& log) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    ParseLine(text.substr(start, i - start), data, log);
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
}

std::string LpdQueueNameOf(std::string_view line) {
  if (line.size() < 2) return {};
  std::string_view rest = line.substr(1);
  return std::string(rest.substr(0, rest.find(' ')));
}

std::string LpdDataFileSizeText(std::string_view line) { return Trim(SizeField(line)); }

std::optional<unsigned long long> LpdDataFileSize(std::string_view line) {
  const std::string text = LpdDataFileSizeText(line);
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return 0;
  unsigned long long size = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // A size beyond any limit reads as the largest: the limit refuses it.
    if (size > (~0ULL - digit) / 10) size = ~0ULL;
    else size = size * 10 + digit;
  }
  if (negative && size != 0) return std::nullopt;
  return size;
}

}  // namespace zorv::lpd
