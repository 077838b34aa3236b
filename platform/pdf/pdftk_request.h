// pdftk's command line, as the job engine's parameter texts write it,
// turned into calls of pdf_operations.h:
//   <inputs, each optionally "H=file"> [input_pw <pw | H=pw>...]
//   [cat <ranges> | burst | background <pdf> | stamp <pdf> |
//    multibackground <pdf> | multistamp <pdf> | dump_data | update_info_utf8 <file>]
//   output <file> [encrypt_40bit | encrypt_128bit] [owner_pw <pw>] [user_pw <pw>]
//   [allow <words>...] [dont_ask]
// Keywords are read without regard to case. Ranges: [handle][page[-page]]
// [even|odd][turn], pages as numbers, "end" or "r<n>"; turns as words
// (north, east, south, west, right, left, down) or letters N E S W R L D.
#pragma once

#include <string>
#include <vector>

#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

enum class PdftkOperation { Cat, Burst, Background, Stamp, MultiBackground, MultiStamp, DumpData, UpdateInfo };

struct PdftkRequest {
  std::vector<InputPdf> Inputs;
  std::vector<std::string> Handles;  // per input; empty when none was given
  PdftkOperation Operation = PdftkOperation::Cat;
  std::vector<PageRange> Ranges;
  InputPdf Overlay;       // background / stamp document
  std::string InfoFile;   // update_info_utf8
  bool InfoUtf8 = true;
  std::string Output;     // empty: dump to standard output; burst: default pattern
  OutputOptions Options;
};

// Reads the arguments; relative names and wildcards ("*.pdf") are taken in
// `folder`. PdfError for a request pdftk would refuse.
PdftkRequest ParsePdftkRequest(const std::vector<std::string>& args, const std::string& folder);

// The request as pdftk's command line words, for lines that show a step
// (ParsePdftkRequest reads them back as the same request).
std::vector<std::string> PdftkRequestWords(const PdftkRequest& request);

// pdftk's operation words, and those plus "input_pw" and "output" (the words
// that end the list of inputs); without regard to case.
bool IsPdftkOperation(const std::string& word);
bool IsPdftkKeyword(const std::string& word);

// Entities of update_info texts (&amp; &lt; &gt; &quot; &apos; &#n;) as UTF-8.
std::string DecodeInfoEntities(const std::string& text);

// One page range word; handles name inputs in the order given.
PageRange ParsePageRange(const std::string& word, const std::vector<std::string>& handles);

// The pairs of an information file ("InfoKey: ..." / "InfoValue: ...", LF or
// CR LF; "InfoBegin" lines allowed). Each key starts a new pair.
std::vector<std::pair<std::string, std::string>> ParseInfoFile(const std::string& text);

struct PdftkOutcome {
  bool Succeeded = false;
  std::string StandardOutput;  // dump_data without an output file
  std::string Messages;        // what pdftk would print: errors, one a line
};

// Parses and carries out one request; never throws.
PdftkOutcome RunPdftk(const std::vector<std::string>& args, const std::string& folder);

// Carries out a request parsed before (a burst names its output pattern);
// never throws. `inputBytes`, when given, are the bytes of a dump_data
// request's input, read before: the dump is made of them, whatever the file
// holds by now.
PdftkOutcome RunPdftkRequest(const PdftkRequest& request, const std::string* inputBytes = nullptr);

}  // namespace zorv::pdf
