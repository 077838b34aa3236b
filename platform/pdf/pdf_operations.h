// Page-level PDF work with the semantics of pdftk: concatenation with page
// ranges and turns, bursting into page files, backgrounds and stamps (single
// and page by page), the data dump, document information and RC4
// encryption with pdftk's permission words. Usable without the parameter
// texts (see pdftk_request.h for those).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorv::pdf {

// Every failure: the message says what went wrong; no output is left.
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The document is whole, but the password given does not open it.
class PdfPasswordError : public PdfError {
 public:
  using PdfError::PdfError;
};

struct InputPdf {
  std::string Path;
  std::string Password;  // user or owner password; empty for none
};

enum class Encryption { None, Rc4Bits40, Rc4Bits128 };

// pdftk's "allow" words.
struct Permissions {
  bool Printing = false;
  bool DegradedPrinting = false;
  bool ModifyContents = false;
  bool Assembly = false;
  bool CopyContents = false;
  bool ScreenReaders = false;
  bool ModifyAnnotations = false;
  bool FillIn = false;
  static Permissions All();
  bool any() const;
};

struct OutputOptions {
  Encryption encryption = Encryption::None;
  std::string OwnerPassword;
  std::string UserPassword;
  Permissions Allow;
};

// A page reference of a range: a number, "end", or "r<n>" (n-th from the end).
struct PageRef {
  enum Kind { Number, End, FromEnd } kind = Number;
  int n = 1;
};

enum class Parity { All, Even, Odd };

// North/East/South/West set the page's turn; Right, Left and Down add to it.
enum class Turn { None, North, East, South, West, Right, Left, Down };

struct PageRange {
  std::size_t Input = 0;  // index into the inputs
  bool WholeDocument = false;
  PageRef From;
  PageRef To;
  Parity parity = Parity::All;
  Turn turn = Turn::None;
};

int PageCount(const InputPdf& input);

// Whether a document can be read: it opens and lists at least one page.
// A document that needs another password is not damaged.
enum class PdfCondition { Readable, NeedsPassword, Damaged };
PdfCondition CheckPdf(const InputPdf& input);

// Pages of the inputs in the order of the ranges; no ranges: every page of
// every input. A page number outside its document fails the whole request.
void Cat(const std::vector<InputPdf>& inputs, const std::vector<PageRange>& ranges, const std::string& output,
         const OutputOptions& options);

// One file per page, named by `pattern` with its "%d" conversion (flags and
// width as printf) replaced by the page number. Returns the files written.
std::vector<std::string> Burst(const InputPdf& input, const std::string& pattern, const OutputOptions& options);
std::string PageFileName(const std::string& pattern, int page);

enum class OverlayKind {
  Background,       // page 1 of the overlay under every page
  Stamp,            // page 1 of the overlay over every page
  MultiBackground,  // overlay page k under page k; its last page repeats
  MultiStamp,       // the same over the pages
};
// The overlay page is scaled to the page's trim box, keeping its proportions,
// and centred, as pdftk places it.
void Overlay(const InputPdf& input, OverlayKind kind, const InputPdf& overlay, const std::string& output,
             const OutputOptions& options);

// pdftk's dump_data text: Info entries (non-ASCII as XML numeric entities),
// the document ID and "NumberOfPages: <n>".
// Answered from memory for bytes dumped before (dump_memo.h).
std::string DumpData(const InputPdf& input);
// The same of the input's bytes read before (the path only names them).
std::string DumpData(const InputPdf& input, const std::string& bytes);

// Sets the Info entries (UTF-8 values), keeping the document's others, and
// writes the document. Without encryption a document that suits it is
// written as its own bytes with an incremental update of its information.
void UpdateInfo(const InputPdf& input, const std::vector<std::pair<std::string, std::string>>& entries,
                const std::string& output, const OutputOptions& options);

}  // namespace zorv::pdf
