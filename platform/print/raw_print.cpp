#include "platform/print/raw_print.h"

#include <sys/socket.h>

#include <cstdio>

#include "common/text/utf8_text.h"
#include "platform/print/cups_library.h"

namespace zorv {

using print::Cups;
using print::JobNameText;

class RawPrintJob {
 public:
  RawPrintJob(http_t* http, std::string printer, int jobId) : http_(http), printer_(std::move(printer)), jobId_(jobId) {}
  ~RawPrintJob() {
    if (!finished_ && jobId_ > 0) Cups()->cupsCancelJob2(http_, printer_.c_str(), jobId_, 0);
    Cups()->httpClose(http_);
  }
  RawPrintJob(const RawPrintJob&) = delete;
  RawPrintJob& operator=(const RawPrintJob&) = delete;

  http_t* http() const { return http_; }
  const std::string& printer() const { return printer_; }
  void MarkFinished() { finished_ = true; }
  bool closed = false;

 private:
  http_t* http_;
  std::string printer_;
  int jobId_;
  bool finished_ = false;
};

void RawPrintJobDeleter::operator()(RawPrintJob* job) const { delete job; }

RawPrintHandle OpenRawPrintJob(std::string_view printer, std::string_view outputFile, std::string_view documentName) {
  if (!outputFile.empty()) return nullptr;
  std::string error;
  return OpenRawPrintJob(printer, documentName, {}, error);
}

std::string LastRawPrintError() {
  const print::CupsLibrary* cups = Cups();
  if (!cups) return "The printing library libcups cannot be loaded";
  const char* text = cups->cupsLastErrorString();
  return text ? text : "";
}

RawPrintHandle OpenRawPrintJob(std::string_view printer, std::string_view documentName,
                               const std::vector<RawJobOption>& options, std::string& error) {
  if (printer.empty()) {
    error = "No printer";
    return nullptr;
  }
  const print::CupsLibrary* cups = Cups();
  if (!cups) {
    error = LastRawPrintError();
    return nullptr;
  }
  http_t* http = cups->httpConnect2(cups->cupsServer(), cups->ippPort(), nullptr, AF_UNSPEC, cups->cupsEncryption(), 1,
                                    30000, nullptr);
  if (!http) {
    error = "Cannot reach the print scheduler";
    return nullptr;
  }
  std::string queue(printer);
  const std::string title = JobNameText(documentName);
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const auto& [name, value] : options)
    count = cups->cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
  int jobId = cups->cupsCreateJob(http, queue.c_str(), title.c_str(), count, cupsOptions);
  cups->cupsFreeOptions(count, cupsOptions);
  if (jobId <= 0) {
    error = LastRawPrintError();
    cups->httpClose(http);
    return nullptr;
  }
  RawPrintHandle job(new RawPrintJob(http, queue, jobId));
  if (cups->cupsStartDocument(http, queue.c_str(), jobId, title.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    error = LastRawPrintError();
    return nullptr;  // the job is cancelled and the connection closed
  }
  return job;
}

int WriteRawPrintData(RawPrintJob* job, const void* buffer, std::size_t count) {
  if (count == 0) return 1;
  if (!job || job->closed || !buffer) return -1;
  return Cups()->cupsWriteRequestData(job->http(), static_cast<const char*>(buffer), count) == HTTP_STATUS_CONTINUE
             ? 1
             : -1;
}

int CloseRawPrintJob(RawPrintJob* job) {
  if (!job || job->closed) return -1;
  job->closed = true;
  ipp_status_t status = Cups()->cupsFinishDocument(job->http(), job->printer().c_str());
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return -1;
  job->MarkFinished();
  return 1;
}

RawPrintOutcome RawPrintFile(std::string_view printer, std::string_view title, const std::string& path) {
  RawPrintOutcome outcome;
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    outcome.Error = "cannot read " + path;
    return outcome;
  }
  RawPrintHandle job = OpenRawPrintJob(printer, title, {}, outcome.Error);
  if (!job) return outcome;
  // Every byte of the file goes out, trailing 0xFE bytes included: they
  // belong to the data.
  unsigned char block[kRawPrintBlockSize];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) {
    if (WriteRawPrintData(job.get(), block, n) != 1) {
      outcome.Error = LastRawPrintError();
      return outcome;  // the unfinished job is cancelled
    }
  }
  if (CloseRawPrintJob(job.get()) != 1) {
    outcome.Error = LastRawPrintError();
    return outcome;
  }
  outcome.Succeeded = true;
  return outcome;
}

}  // namespace zorv
