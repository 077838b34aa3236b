/*
 * Replaces the collected command and variable texts of a PCL job in its spool file by running an
 * external byte replacement tool once per text. PatchPclCommandTexts walks two TAB-separated
 * lists, picks each replacement by the PCL5cHandling index and hands the pair to PatchSpoolFile.
 * That one writes to a second file and copies it back, so a later run works on what the runs
 * before it left.
 */
#include "jobengine/conversion/pcl_patching.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCommandBlanks = 255;
constexpr std::size_t kMaxValueBlanks = 95;

// The length comes from CharCount, not from the byte size, and is capped: a command text of 300
// characters gives 255 blanks.
std::string Blanks(std::string_view text, std::size_t most) { return std::string(std::min(CharCount(text), most), ' '); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The variable text alone: the stored replacement without its two leading
// blanks and a trailing blank.
std::string ValueAlone(const std::string& replacement) {
  // "  Smith " gives "Smith"; a stored text shorter than two bytes gives an empty value.
  std::string value = replacement.size() >= 2 ? replacement.substr(2) : std::string();
  if (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// Handlings four apart treat variable texts alike, hence the paired cases; 0 and 4 use the stored
// text with its blanks.
std::string ValueReplacement(int index, const std::string& stored) {
  switch (index) {
    case 1:
    case 5: return ValueAlone(stored);
    case 2:
    case 6: return Blanks(stored, kMaxValueBlanks);
    case 3:
    case 7: return {};
    default: return stored;
  }
}

}  // namespace

int PclHandlingIndex(const Process& rt) {
  const std::string chosen = Trim(rt.settings.text(S::PCL5cHandling_Text));
  int index = 0;
  // Items 1 and 5 end in a blank, so both sides must be trimmed to match.
  for (int i = 0; i < static_cast<int>(std::size(kPclHandlingItems)); ++i)
    if (Trim(kPclHandlingItems[i]) == chosen) index = i;
  return index;
}

// "a:b c" becomes "a::b:032c". As blanks are escaped too, the -s and -r arguments of
// PatchSpoolFile hold together without quotes.
std::string EscapeGsarBytes(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // A plain char may be negative above 127, which would spoil both the range test and the
    // printed number.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ':') {
      out += "::";
    } else if (c >= '!' && c <= 'z' && c != '"') {
      out += ch;
    } else {
      char code[5];
      std::snprintf(code, sizeof code, ":%03u", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

void PatchSpoolFile(const Process& rt, JobState& job, const std::string& search, const std::string& replacement) {
  job.SpoolFilePatched = true;
  WriteLog(rt, "gsar(" + search + "," + replacement, LogDebug4);
  const std::string spool = JoinPath(job.folders.PortTempFolder, names::SpoolFileName);
  const std::string output = JoinPath(job.folders.PortTempFolder, names::PclPatchOutputName);
  std::error_code ec;
  // An output left by an earlier run must go first, because its existence is the sign below that
  // the tool wrote one.
  fs::remove(output, ec);
  // The print data keeps the printer's code page; the texts came from the
  // document as UTF-8.
  RunTool(rt, job, tools::ByteReplace,
          "-s" + EscapeGsarBytes(Utf8ToCp1252(search)) + " -r" + EscapeGsarBytes(Utf8ToCp1252(replacement)) + " " +
              Quoted(spool) + " " + Quoted(output));
  if (!fs::exists(output, ec)) return;
  fs::remove(spool, ec);
  fs::copy_file(output, spool, ec);
  fs::remove(output, ec);
}

void PatchPclCommandTexts(const Process& rt, JobState& job) {
  const PageCommandState& state = job.detection;
  const int index = PclHandlingIndex(rt);
  std::string commands = state.PclCommandTexts;
  while (!commands.empty()) {
    const std::string item = SplitFirst(commands, "\t");
    if (Trim(item).empty()) continue;
    PatchSpoolFile(rt, job, item, index <= 3 ? Blanks(item, kMaxCommandBlanks) : std::string());
  }
  std::string pairs = state.PclValueTexts;
  while (!pairs.empty()) {
    // Both halves are taken before either is tested, so a blank one skips its pair without
    // shifting the pairs after it.
    const std::string search = SplitFirst(pairs, "\t");
    const std::string stored = SplitFirst(pairs, "\t");
    if (Trim(search).empty() || Trim(stored).empty()) continue;
    PatchSpoolFile(rt, job, search, ValueReplacement(index, stored));
  }
}

}  // namespace zorv
