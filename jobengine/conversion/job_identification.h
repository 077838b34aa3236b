// Who printed a job, from where, under which title, how many copies, from
// which tray, in which orientation and on which paper, and what the printer's
// comment asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The spooler's record of the job as the port program passes it on.
struct SpoolerJobRecord {
  std::string MachineName;
  std::string DocumentName;
  int Copies = 1;
  int DefaultSource = 0;  // a Windows bin number
  bool Landscape = false;
  int PaperSize = 9;      // a Windows paper size number (9 = A4)
};

// The printer's comment and location.
struct PrinterRecord {
  std::string Comment;
  std::string Location;
};

// The document name without a 3- or 4-letter extension and without Office prefixes.
std::string CleanJobTitle(std::string_view documentName);
// " -sPAPERSIZE=<name>" for a Windows paper size number; A4 for any other.
std::string PaperOptionOf(int paperSize);
// A Windows paper size number for a CUPS media name ("iso_a4_210x297mm", "Letter").
int PaperSizeOfMedia(std::string_view media);
// A tray number for a CUPS media source or InputSlot ("tray-5", "manual", "rear").
int BinOfMediaSource(std::string_view source);
// The tray from a bin number: form source (15) counts as 0, then modulo 255.
int JobTrayOfBin(int bin);

// The printer and job record from the port program's variables; nullopt when
// the job did not come through the port program and the printer is unknown to CUPS.
std::optional<PrinterRecord> ReadPrinterRecord(const std::string& printer);
// For a job without the port program's texts: CUPS is asked for the
// printer's description now, on a thread of its own, so that the round trip
// runs beside the job's start; ReadPrinterRecord for that printer takes the
// answer. Nothing for a job that has the texts.
void DescribePrinterAhead(const std::string& printer);
std::optional<SpoolerJobRecord> ReadSpoolerJobRecord();

// Applies the printer comment's tokens (form, language) to the job.
void ApplyPrinterCommentTokens(const Process& rt, JobState& job);

// Fills the job's identity; called once per run with the job's printer.
void IdentifyJob(Runtime& rt, const std::string& printer);

}  // namespace zorv
