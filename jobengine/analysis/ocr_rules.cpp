#include "jobengine/analysis/ocr_rules.h"

#include <algorithm>

#include "common/text/text_helpers.h"

namespace zorv {

std::string TessdataLanguageOf(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
      {"Chinese simplified", "chi_sim"}, {"Chinese traditional", "chi_tra"}, {"Czech", "ces"},
      {"Danish", "dan"},                 {"Dutch", "nld"},                   {"English", "eng"},
      {"Finnish", "fin"},                {"French", "fra"},                  {"German", "deu"},
      {"Greek", "ell"},                  {"Hungarian", "hun"},               {"Italian", "ita"},
      {"Japanese", "jpn"},               {"Korean", "kor"},                  {"Norwegian", "nor"},
      {"Polish", "pol"},                 {"Portuguese", "por"},              {"Russian", "rus"},
      {"Spanish", "spa"},                {"Swedish", "swe"},                 {"Turkish", "tur"},
  };
  for (const auto& [text, code] : kCodes)
    if (text == name) return std::string(code);
  return "eng";
}

bool TextAlreadyFound(std::string_view plainText) {
  const auto feeds = static_cast<std::size_t>(std::count(plainText.begin(), plainText.end(), '\f'));
  return feeds * 3 < plainText.size();
}

char RotationLetter(std::string_view autoRotate, int angle) {
  int turn = angle;
  if (autoRotate == "No") turn = 0;
  if (autoRotate == "Only vertical" && angle != 180) turn = 0;
  switch (turn) {
    case 90: return 'L';
    case 180: return 'D';
    case 270: return 'R';
    default: return ' ';
  }
}

std::vector<RotationRun> RotationRuns(std::string_view letters) {
  std::vector<RotationRun> runs;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int page = static_cast<int>(i) + 1;
    if (!runs.empty() && runs.back().Letter == letters[i]) {
      runs.back().Last = page;
    } else {
      runs.push_back({page, page, letters[i]});
    }
  }
  return runs;
}

std::string BuildRotationRanges(std::string_view letters) {
  std::string ranges;
  for (const RotationRun& r : RotationRuns(letters)) {
    ranges += " " + std::to_string(r.First);
    if (r.Last != r.First) ranges += "-" + std::to_string(r.Last);
    if (r.Letter != ' ') ranges += r.Letter;
  }
  if (ranges.find_first_of("LDR") == std::string::npos) return {};
  return ranges;
}

std::string FixOcrWordText(std::string text) {
  ReplaceAllIgnoreCase(text, "\u00EE", "i");        // i circumflex
  ReplaceAllIgnoreCase(text, "\u00F4", "\u00F6");   // o circumflex becomes o diaeresis
  ReplaceAllIgnoreCase(text, "\u00EA", "\u00EB");   // e circumflex becomes e diaeresis
  ReplaceAllIgnoreCase(text, "\u00E7", "s");        // c cedilla
  ReplaceAllIgnoreCase(text, "\u00FB", "\u00FC");   // u circumflex becomes u diaeresis
  for (std::string_view noise : {"ilil", "lll", "III", "iii"})
    if (text.find(noise) != std::string::npos) return {};
  if (ContainsIgnoreCase(" " + text + " ", " mci. ")) ReplaceAllIgnoreCase(text, "mci.", "incl.");
  if (ContainsIgnoreCase(" " + text + " ", " md. ")) ReplaceAllIgnoreCase(text, "md.", "incl.");
  ReplaceAllIgnoreCase(text, "datLirn", "datum");
  return text;
}

}  // namespace zorv
