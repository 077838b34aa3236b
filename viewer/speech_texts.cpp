#include "viewer/speech_texts.h"

#include <cctype>
#include <ctime>
#include <cstdio>

#include "common/text/text_helpers.h"
#include "jobengine/analysis/ocr_rules.h"

namespace zorv {
namespace {

std::string TimeStamp(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d-%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

std::string FourDigits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

}  // namespace

std::string FixSpokenOcrWord(std::string word, bool splitOverLineEnd) {
  word = Trim(word);
  if (splitOverLineEnd && !word.empty() && word.back() == '1') word.back() = '-';
  ReplaceAllExact(word, "__", " ");
  word = FixOcrWordText(std::move(word));
  ReplaceAllExact(word, "  ", " ");
  return Trim(word);
}

std::string OcrWordsToSpeechText(const std::vector<ocr::OcrWord>& words, int minConfidence) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const ocr::OcrWord& w = words[i];
    if (w.Confidence < static_cast<float>(minConfidence)) continue;
    const std::string& t = w.Text;
    const bool split = i + 1 < words.size() && words[i + 1].Line != w.Line && t.size() >= 2 && t.back() == '1' &&
                       std::isalpha(static_cast<unsigned char>(t[t.size() - 2]));
    const std::string fixed = FixSpokenOcrWord(t, split);
    if (!fixed.empty()) text += " " + fixed;
  }
  return text + kSpeechPageMark;
}

std::string CleanOcrSpeechText(std::string text) {
  ReplaceAllExact(text, "_", " ");
  ReplaceAllExact(text, "--", "-");
  return text;
}

std::string CleanDroppedText(std::string text) {
  ReplaceAllExact(text, "_", " ");
  ReplaceAllExact(text, "  ", " ");
  return text;
}

std::string WordDocumentSpeechText(std::string body, const xls::DocumentSummary& summary) {
  ReplaceAllExact(body, "_", " ");
  ReplaceAllExact(body, "  ", " ");
  ReplaceAllExact(body, "\t", " ");
  ReplaceAllExact(body, "\r\n\r\n", "\r\n");
  // Each field goes in front of those before it: the last one leads.
  const std::pair<const char*, std::string xls::DocumentSummary::*> fields[] = {
      {"", &xls::DocumentSummary::Title},
      {"Manager: ", &xls::DocumentSummary::Manager},
      {"", &xls::DocumentSummary::Company},
      {"Author: ", &xls::DocumentSummary::Author},
      {"Category: ", &xls::DocumentSummary::Category},
      {"Comments: ", &xls::DocumentSummary::Comments},
      {"Presentation target: ", &xls::DocumentSummary::PresentationTarget},
      {"Subject: ", &xls::DocumentSummary::Subject},
      {"Title: ", &xls::DocumentSummary::Title}};
  for (const auto& [label, field] : fields) {
    const std::string value = Trim(summary.*field);
    if (value.size() > 3) body = label + value + ".\r\n" + body;
  }
  return body;
}

std::string DroppedFileName(std::chrono::system_clock::time_point at, int index, const std::string& extension) {
  return TimeStamp(at) + " " + FourDigits(index) + ToLower(extension);
}

std::string DroppedPictureName(std::chrono::system_clock::time_point at, int files) {
  return TimeStamp(at) + "-" + FourDigits(files) + ".bmp";
}

std::string SpeechFileName(const std::string& prefix, const std::string& base, int number, const std::string& type) {
  return prefix + base + " (" + FourDigits(number) + ")." + ToLower(type);
}

}  // namespace zorv
