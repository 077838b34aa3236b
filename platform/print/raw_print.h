// Raw printing: bytes sent to a CUPS queue as one job of the raw format, so
// that the printer receives them unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

// An open raw print job. Closing the job (or dropping it before it was closed)
// releases the connection; a job whose document was not completed is cancelled.
class RawPrintJob;
struct RawPrintJobDeleter {
  void operator()(RawPrintJob* job) const;
};
using RawPrintHandle = std::unique_ptr<RawPrintJob, RawPrintJobDeleter>;

// Opens a job on `printer` (a CUPS queue) with `documentName` as its title.
// Empty when the scheduler cannot be reached, the job cannot be created or
// its document cannot be started. `outputFile` is for printing to a file,
// which callers do not use: it must be empty.
RawPrintHandle OpenRawPrintJob(std::string_view printer, std::string_view outputFile, std::string_view documentName);

// A job option sent with the job (name, value).
using RawJobOption = std::pair<std::string, std::string>;
// The same with job options. On failure `error` holds the scheduler's reason.
RawPrintHandle OpenRawPrintJob(std::string_view printer, std::string_view documentName,
                               const std::vector<RawJobOption>& options, std::string& error);
// The scheduler's reason for the last failure of a call on this thread.
std::string LastRawPrintError();

// 1 when `count` is 0 or every byte was sent, else -1.
int WriteRawPrintData(RawPrintJob* job, const void* buffer, std::size_t count);

// 1 when the document was completed and the connection closed, else -1.
int CloseRawPrintJob(RawPrintJob* job);

// Sends the whole of a file as one raw job, read in blocks of
// kRawPrintBlockSize bytes. Callers log the print themselves; the outcome
// says whether the scheduler took the whole job, and if not, why.
inline constexpr std::size_t kRawPrintBlockSize = 128;
struct RawPrintOutcome {
  bool Succeeded = false;
  std::string Error;
};
RawPrintOutcome RawPrintFile(std::string_view printer, std::string_view title, const std::string& path);

}  // namespace zorv
