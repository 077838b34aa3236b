// One press of the scan button: the pictures waiting in the scan tray, or
// else the scanner's pages, become pages of the scan's PDF; then the log
// row, the info file beside the PDF and the tray's counts.
#pragma once

#include <functional>

#include "platform/scan/scanner.h"
#include "viewer/viewer_session.h"

namespace zorv {

inline constexpr const char* kScanPageFailed = "Failed to scan page";

// Where scanned pages come from; the scanner through SANE in the program.
using PageSource = std::function<scan::ScanResult(const scan::ScanRequest&,
                                                  const std::function<void(scan::RgbPicture&&)>&)>;

struct ScanRunResult {
  int Added = 0;        // pages added to the output
  bool Written = false; // the output was written
};

// The scan run. `pageAdded` follows every page (the window redraws the
// tray's count). Failures are shown through the session's prompter.
ScanRunResult RunScan(ViewerSession& session, const PageSource& scanner, const std::function<void()>& pageAdded);

}  // namespace zorv
