// The texts of the viewer's Voice page: recognised words made speech text,
// dropped texts and Word documents cleaned up for reading aloud, the names
// of dropped files in the scan tray and of the audio files saved.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/ocr/ocr_engine.h"
#include "platform/xls/document_summary.h"

namespace zorv {

// Marks a page end in the speech text; saving makes a file of each page.
inline constexpr const char* kSpeechPageMark = "<newpage>";

// One recognised word as it is read aloud, empty when it is dropped: the
// job's fix-ups (FixOcrWordText), and before them a word split over a line
// end loses a last "1" to "-" (the engine reads the hyphen so) and "__"
// becomes a blank; double blanks become one.
std::string FixSpokenOcrWord(std::string word, bool splitOverLineEnd);
// The words of a recognised page with at least `minConfidence`, each after
// one blank, and the page mark. The last word of a line ending in a letter
// and "1" counts as split when another line follows.
std::string OcrWordsToSpeechText(const std::vector<ocr::OcrWord>& words, int minConfidence);
// What the scan tray's recognition gives to speak: "_" a blank, "--" one "-".
std::string CleanOcrSpeechText(std::string text);

// Dropped text and text files: "_" a blank, double blanks one.
std::string CleanDroppedText(std::string text);
// A Word document's text as it is read: the body's "_", double blanks and
// TABs a blank and empty lines closed up, behind the summary fields longer
// than 3 characters, a line each ("Title: Annual plan.\r\n" first, then
// Subject, Presentation target, Comments, Category, Author, Company,
// Manager and the title alone).
std::string WordDocumentSpeechText(std::string body, const xls::DocumentSummary& summary);

// Names in the scan tray: a dropped file "yyyy-mm-dd hh-nn-ss-zzz 0000.png"
// (its place in the drop, its extension lower-cased), a dropped picture
// "yyyy-mm-dd hh-nn-ss-zzz-0001.bmp" (the number of files dropped with it).
std::string DroppedFileName(std::chrono::system_clock::time_point at, int index, const std::string& extension);
std::string DroppedPictureName(std::chrono::system_clock::time_point at, int files);

// The audio file of a page: `prefix` (a folder ending in '/' or a name's
// start) + the document's base name + " (0001)." + the type in lower case.
std::string SpeechFileName(const std::string& prefix, const std::string& base, int number, const std::string& type);

}  // namespace zorv
