// How far an outside converter (Ghostscript, the PCL renderer) reaches. Each
// run gets a temporary folder of its own inside the job's folder (mode 0700,
// removed afterwards) as TMPDIR/TEMP/TMP: Ghostscript's SAFER mode lets a
// document read, write and list its temporary folder, so that folder must
// hold nothing but the run's own files. The kernel bounds its CPU time and
// address space by the settings. No --permit-file-* option widens SAFER for
// the conversion; the page probe of a damaged PDF reads that one file only.
// Every way of running a converter (a started gs, a resident libgs process)
// takes its bounds and environment from here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "core/runtime.h"

namespace zorv {

struct ConverterLimits {
  unsigned CpuSeconds = 0;            // ConverterCPUSeconds.Value; 0 unbounded
  std::uint64_t MemoryMegabytes = 0;  // ConverterMemoryMB.Value; 0 unbounded
  std::chrono::seconds WallTime{0};   // the runner's time limit for one tool
};

ConverterLimits ConverterLimitsOf(const Process& rt);
ResourceLimits KernelLimits(const ConverterLimits& limits);

// A fresh private folder for one converter run, removed with everything in it
// when it goes out of scope. Made in `parent` (the job's folder), or in the
// system's temporary folder when the runtime has no job folder.
class ConverterTempFolder {
 public:
  explicit ConverterTempFolder(const std::string& parent);
  ~ConverterTempFolder();
  ConverterTempFolder(const ConverterTempFolder&) = delete;
  ConverterTempFolder& operator=(const ConverterTempFolder&) = delete;
  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// "TMPDIR=<folder>", "TEMP=<folder>", "TMP=<folder>", and the entry that puts
// the converter's heap on huge pages (HugePageHeapEntry).
std::vector<std::string> ConverterEnvironment(const std::string& tempFolder);

// Ghostscript code run after the document that reports how many pages it
// made (common/handover/converter_reports.h). pdfwrite writes a blank page for a
// document that made none, so the output alone cannot tell. A document that
// ends Ghostscript itself leaves no report.
std::vector<std::string> PageCountQuery();

// Ghostscript arguments that report each page of a PDF it cannot fetch,
// reading that file and nothing else.
std::vector<std::string> PdfPageProbe(const std::string& pdf);

}  // namespace zorv
