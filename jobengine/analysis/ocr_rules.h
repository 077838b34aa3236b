// The rules of OCR that need no engine: which language pack a language name
// means, when a document already holds text, which page turns follow from
// the detected orientations, and the fix-ups of recognised words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The Tesseract code of an OCRLanguage name ("German" is "deu"); any other
// name, "System Default" included, is "eng".
std::string TessdataLanguageOf(std::string_view name);

// The plain text of a document counts as text when its form feeds (one a
// page) are fewer than a third of its bytes.
bool TextAlreadyFound(std::string_view plainText);

// The letter a page gets for the angle its text was found turned (0, 90,
// 180, 270) under the AutoRotate choice ("No", "Yes", "Only vertical"):
// 'L' for 90, 'D' for 180, 'R' for 270, else a blank.
char RotationLetter(std::string_view autoRotate, int angle);

// Runs of pages with the same letter, in page order.
struct RotationRun {
  int First = 1, Last = 1;
  char Letter = ' ';
};
std::vector<RotationRun> RotationRuns(std::string_view letters);
// The page-range text of the letters (" 1 2-3R 4"); empty when no page turns.
std::string BuildRotationRanges(std::string_view letters);

// A recognised word as it is written into the text layer: letters the
// engine confuses replaced, noise emptied, known misreadings mended.
std::string FixOcrWordText(std::string text);

}  // namespace zorv
