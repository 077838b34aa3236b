// The user's output tray as the viewer works on it: the Output.pdf jobs
// append to, copies of the pages a job record told of, and emptying that
// keeps the pages jobs appended since. Every read and change of the file
// takes the lock jobs take to append, only for the file operation itself.
#pragma once

#include <optional>
#include <string>

#include "common/outcome.h"

namespace zorv {

// "<folder>/Output Tray/Output.pdf".
std::string TrayPdfPath(const std::string& folder);

// Where the tray's PDF is offered: the record's name inside the user's
// folder, else "Temporary Documents/Output.pdf" there.
std::string TrayDocumentPath(const std::string& folder, const std::string& trayDocumentName);

// The pages a tray file holds; -1 when it is missing or unreadable.
int PdfPageCount(const std::string& path);

// Records count the tray's pages as the job that appended left them; pages
// the viewer removed meanwhile are taken off the counts of records that were
// written before the removal.
struct TrayLedger {
  int Removed = 0;  // pages removed from the front since those records
  int Until = 0;    // the count the last of those records carries
  // The pages of the tray a record counting `recordPages` stands for.
  int PagesOf(int recordPages);
  // `removed` pages went from a tray that held `held`.
  void Note(int removed, int held);
};

// A copy of the tray's first `pages` pages (the whole file when it holds
// just those or fewer, or when `pages` is 0), taken under the tray's lock,
// in a private file of the user's folder that goes with this object.
class TrayCopy {
 public:
  static std::optional<TrayCopy> Take(const std::string& folder, int pages, std::string& failure);
  TrayCopy(TrayCopy&& other) noexcept : path_(std::move(other.path_)), pages_(other.pages_) { other.path_.clear(); }
  TrayCopy& operator=(TrayCopy&&) = delete;
  TrayCopy(const TrayCopy&) = delete;
  ~TrayCopy();
  const std::string& path() const { return path_; }
  int Pages() const { return pages_; }

 private:
  TrayCopy() = default;
  std::string path_;
  int pages_ = 0;
};

struct TrayEmptied {
  bool Done = false;
  int Held = 0;       // pages the tray held before
  int Left = 0;       // pages of later jobs still in it
  std::string Failure;
};

// Removes the tray's first `pages` pages (all when 0) under its lock: the
// file goes when it holds no more, else the later pages stay as the tray.
TrayEmptied EmptyTrayPages(const std::string& folder, int pages);

// Copies `from` to `to`; without `overwrite` an existing `to` fails.
Outcome CopyPdf(const std::string& from, const std::string& to, bool overwrite);

}  // namespace zorv
