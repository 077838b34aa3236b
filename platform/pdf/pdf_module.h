// The page operations on libqpdf live in a library of their own,
// bin/libzorvpdf.so: libqpdf and what it brings (gnutls, p11-kit, libjpeg)
// cost a program's start some 7 ms, before a job's data can go to the
// converter. Programs link the functions of pdf_operations.h, page_geometry.h,
// info_update.h and incremental_append.h as calls through this table, which
// is all the library exports; it is opened on the first call. (Plain files
// are counted and appended without it: plain/.)
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/process/module_host.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/page_geometry.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

using InfoEntries = std::vector<std::pair<std::string, std::string>>;

struct PdfModule {
  // The program's calls (host.h), given by LoadPdfModule before any other.
  void (*UseHost)(const ModuleHost& host) = nullptr;
  // As the functions of the same names; DumpDataOfBytes is DumpData of bytes read before.
  int (*PageCount)(const InputPdf& input) = nullptr;
  PdfCondition (*CheckPdf)(const InputPdf& input) = nullptr;
  void (*Cat)(const std::vector<InputPdf>& inputs, const std::vector<PageRange>& ranges, const std::string& output,
              const OutputOptions& options) = nullptr;
  std::vector<std::string> (*Burst)(const InputPdf& input, const std::string& pattern,
                                    const OutputOptions& options) = nullptr;
  std::string (*PageFileName)(const std::string& pattern, int page) = nullptr;
  void (*Overlay)(const InputPdf& input, OverlayKind kind, const InputPdf& overlay, const std::string& output,
                  const OutputOptions& options) = nullptr;
  std::string (*DumpData)(const InputPdf& input) = nullptr;
  std::string (*DumpDataOfBytes)(const InputPdf& input, const std::string& bytes) = nullptr;
  void (*UpdateInfo)(const InputPdf& input, const InfoEntries& entries, const std::string& output,
                     const OutputOptions& options) = nullptr;
  std::vector<PageGeometry> (*PageGeometries)(const InputPdf& input) = nullptr;
  bool (*WriteWithInfoUpdate)(const InputPdf& source, const InfoEntries& entries, const std::string& output) = nullptr;
  AppendOutcome (*AppendPagesInPlace)(const std::string& target, const InputPdf& pages,
                                      const InfoEntries& info) = nullptr;
};

inline constexpr const char* kPdfModuleFileName = "libzorvpdf.so";
// The library's entry: its table.
inline constexpr const char* kPdfModuleEntry = "ZorvPdfModule";

// The table of the library in that file, given this program's calls;
// nullptr when it cannot be loaded.
const PdfModule* LoadPdfModule(const char* fileName);

// The library, loaded on the first call (from any thread); nullptr when it
// cannot be loaded.
const PdfModule* PdfLibrary();

inline constexpr const char* kPdfModuleMissing = "The PDF library libzorvpdf cannot be loaded";

// The table given, or PdfError saying the library cannot be loaded: callers
// meet it as any other failure of the operation they asked for.
const PdfModule& LoadedPdf(const PdfModule* module = PdfLibrary());

}  // namespace zorv::pdf
