// Page text records: the text extractor's view of the job PDF, one line per
// text run, and their sorting into reading order.
//
//   PAGE:<n>
//   REC(<left>,<top>,<right>,<bottom>):RGB(<red>,<green>,<blue>):<text>
//   RGB(<red>,<green>,<blue>):<text>        (document-name translations only)
//
// Coordinates are whole numbers in the extractor's units (108 per inch),
// origin at the top left of the page, y growing down; lines end in CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "core/tools/tool_result.h"

namespace zorv {

struct TextRecord {
  bool HasRegion = false;  // a "REC(...)" part
  std::string RegionPart;  // the "REC(...)" text before the first ':'
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool HasColour = false;  // an "RGB(...)" part
  int Red = 0, Green = 0, Blue = 0;
  std::string Text;  // the rest of the line after the colour part
};

bool IsPageLine(std::string_view line);
// Reads a record line as translation and command detection do: the numbers
// of "REC(...)" and "RGB(...)" must be whole numbers, else std::runtime_error
// ("'<text>' is not a valid integer value").
TextRecord ReadTextRecord(std::string_view line);

// A line's parts read ahead of their use: where they lie in the line and
// its numbers (the texts stay in the line they were read from). A line whose
// numbers are not whole numbers is marked Bad; Check throws ReadTextRecord's
// complaint for it where a step first uses the line, so that the steps stop
// at the same record as they would reading it there.
struct RecordParts {
  enum class State : unsigned char { NotRead, Read, Bad };
  State Status = State::NotRead;
  bool HasRegion = false, HasColour = false;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Red = 0, Green = 0, Blue = 0;
  std::size_t RegionLength = 0;           // the "REC(...)" text at the line's start
  std::size_t TextStart = 0, TextLength = 0;  // the text after the colour part

  std::string_view RegionPart(std::string_view line) const { return line.substr(0, RegionLength); }
  std::string_view Text(std::string_view line) const { return line.substr(TextStart, TextLength); }
  // std::runtime_error as ReadTextRecord throws it, for a Bad line.
  void Check(std::string_view line) const;
};
// Reads a line as ReadTextRecord does (throwing as it does).
RecordParts ReadRecordPartsOf(std::string_view line);
// The same, a bad line marked Bad instead of throwing.
RecordParts ReadRecordParts(std::string_view line);
// Every line but page lines read, on several threads for a long document.
std::vector<RecordParts> ReadRecordParts(const std::vector<std::string>& lines);
// Each line without its outer blanks (as Trim leaves it) and then read as
// above, in the same pass: a long document's lines, just sorted on other
// threads, are fetched from memory once. `pages`: the document's page count,
// which shares the lines out (0: counted from its page lines).
std::vector<RecordParts> TrimAndReadRecordParts(std::vector<std::string>& lines, int pages = 0);

// Record lines with what has been read of them: Parts[i] belongs to
// Lines[i] (not Read for page lines and lines left to be read when used).
struct RecordSet {
  std::vector<std::string> Lines;
  std::vector<RecordParts> Parts;
};
std::string RecordLine(int left, int top, int right, int bottom, int red, int green, int blue, std::string_view text);

// A working file of the analysis, in the job's port folder.
std::string PortTempFile(const Process& rt, const JobState& job, std::string_view name);

// The text of a records file in pieces of whole lines, in order (the
// extractor gives one a page): put together, the file's text. A long
// document's text is never held twice at once.
using RecordPieces = std::vector<std::string>;
// The pieces written one after the other, as one file; false when it cannot be written.
bool WriteRecordPieces(const std::string& path, const RecordPieces& pieces);

// Lines of a records file (CR LF or LF ends; a missing file has none) and
// the file written anew with CR LF ends.
std::vector<std::string> ReadRecordLines(const std::string& path);
// The same lines from text held in memory.
std::vector<std::string> RecordLinesOf(std::string_view text);
void WriteRecordLines(const std::string& path, const std::vector<std::string>& lines);

// How the records of a page are ordered.
struct SortOptions {
  // Colours take part in the order (SortOnRGBValues, or the invoice brand);
  // near-white text is then read as near black.
  bool ColourInKey = false;
  // Keyed barcode records (CR LF separated) joined to the last page's list.
  std::string BarcodeRecords;
  // Threads that sort pages side by side; 0: as many as pay off.
  int Threads = 0;
};
// The 26-digit key: page, bottom, red, green, blue, left, top.
std::string SortKey(long page, long bottom, long red, long green, long blue, long left, long top);
// Sorts page by page into reading order, merging runs that overlap one
// visual line (they take the first run's bottom and top in the key) and
// dropping a run written twice at the same place.
std::vector<std::string> SortPageTextRecords(const std::vector<std::string>& lines, const SortOptions& options);
// The same on the text of a records file, cut into lines as RecordLinesOf does.
std::vector<std::string> SortRecordText(std::string_view text, const SortOptions& options);
// The same on the text in pieces; each piece is emptied once its lines are
// taken into the sort, so that the text and its sorted lines are not held
// whole at once.
std::vector<std::string> SortRecordPieces(RecordPieces& pieces, const SortOptions& options);
// Sorts a records file in place (loading the job's form first when it is not
// form 01, for its barcode choice).
void SortTemp(Runtime& rt, const std::string& path);
// The same sorted records, handed back instead of written over the file.
std::vector<std::string> ReadSortedTemp(Runtime& rt, const std::string& path);
// The same on the file's text read before (nullopt: it could not be read),
// given up as it is sorted.
std::vector<std::string> ReadSortedTemp(Runtime& rt, const std::string& path, std::optional<RecordPieces> text);

// The extractor's options for the job PDF, without the PDF and its output,
// where the port's converter may read the records beside the conversion
// that writes it: this process would read them with the text library, and
// the job's data is small (a large document is read by the job's page
// workers, started beside the conversion). Empty otherwise.
std::vector<std::string> TextOptionsForConverter(const Process& rt, const JobState& job);
// Before the conversion that writes the job PDF: asks it for the records
// too, where TextOptionsForConverter gives options.
void AskConverterForText(const Process& rt, JobState& job);
// After it: keeps what the converter read of the job PDF (`run`'s TextPages).
void KeepConverterText(JobState& job, ToolResult& run);

// The records the text extractor gives for the job PDF, in the extractor's
// character set (those the converter read, while the file is as it left
// it); when it gives nothing the PDF is rewritten as PDF 1.4 and
// tried again; when it still gives nothing, the one line "PAGE:1". Run
// through the tool runner (a traced run, the retry) it writes them into
// temp.xml, which then holds them (one piece); nullopt when that cannot be read.
std::optional<RecordPieces> ExtractPageTextRecords(const Process& rt, JobState& job);

// The copy of the translated records that the console's status monitor
// reads: <program folder>zorvtemp/temp2.xml.
std::string ColourWordsFile(const Process& rt);

}  // namespace zorv
