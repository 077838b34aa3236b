#include "platform/faxqueue/fax_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/files/counter_file.h"
#include "common/text/ini_values.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv::faxqueue {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJobFile = "job.ini";
constexpr std::string_view kTiffFile = "fax.tif";
constexpr std::string_view kCounterFile = "jobs.cnt";
constexpr std::string_view kConfigurationFile = "queue.ini";
constexpr std::string_view kConfigurationSection = "Configuration";
constexpr std::size_t kIdWidth = 10;

// Only names the queue gives out: a job id can never lead outside the queue.
bool IsJobId(std::string_view id) {
  return !id.empty() && id.size() <= 18 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string JobFolder(const std::string& queueFolder, std::string_view id) {
  return JoinPath(queueFolder, std::string(id));
}

std::string SystemError(const std::string& what, const std::error_code& ec) { return what + ": " + ec.message(); }

}  // namespace

std::string SubmitFaxJob(const std::string& queueFolder, FaxJob job, const std::string& tiff, Clock::time_point now,
                         std::string& error) {
  std::error_code ec;
  fs::create_directories(queueFolder, ec);
  if (!fs::is_directory(queueFolder, ec)) {
    error = "cannot create the fax queue " + queueFolder;
    return {};
  }
  if (!FileExists(tiff)) {
    error = "the fax image " + tiff + " does not exist";
    return {};
  }
  const auto number = AdvanceCounterFile(JoinPath(queueFolder, std::string(kCounterFile)));
  if (!number) {
    error = "cannot draw a job number in " + queueFolder + ": " + std::strerror(errno);
    return {};
  }
  std::string id = std::to_string(*number);
  if (id.size() < kIdWidth) id.insert(0, kIdWidth - id.size(), '0');
  job.Id = id;
  job.OriginalScheduledTime = job.ScheduleType == ScheduleAtTime && job.ScheduleTime ? *job.ScheduleTime : now;

  const std::string staging = JoinPath(queueFolder, ".submit-" + id);
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec)) {
    error = SystemError("cannot create " + staging, ec);
    return {};
  }
  const bool written = WriteWholeFile(JoinPath(staging, std::string(kJobFile)), FaxJobText(job)) &&
                       CopyFileOver(tiff, JoinPath(staging, std::string(kTiffFile)));
  if (written) fs::rename(staging, JobFolder(queueFolder, id), ec);
  if (!written || ec) {
    error = written ? SystemError("cannot queue the fax job " + id, ec) : "cannot write the fax job " + id;
    fs::remove_all(staging, ec);
    return {};
  }
  return id;
}

std::vector<FaxJob> ListFaxJobs(const std::string& queueFolder) {
  std::vector<FaxJob> jobs;
  std::error_code ec;
  for (fs::directory_iterator it(queueFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string id = it->path().filename().string();
    FaxJob job;
    if (IsJobId(id) && ReadFaxJob(queueFolder, id, job)) jobs.push_back(std::move(job));
  }
  std::sort(jobs.begin(), jobs.end(), [](const FaxJob& a, const FaxJob& b) {
    return a.Id.size() != b.Id.size() ? a.Id.size() < b.Id.size() : a.Id < b.Id;
  });
  return jobs;
}

bool ReadFaxJob(const std::string& queueFolder, const std::string& id, FaxJob& job) {
  if (!IsJobId(id)) return false;
  const auto text = ReadWholeFile(JoinPath(JobFolder(queueFolder, id), std::string(kJobFile)));
  if (!text) return false;
  auto read = ReadFaxJobText(*text);
  if (!read) return false;
  job = std::move(*read);
  job.Id = id;
  return true;
}

Outcome CopyFaxTiff(const std::string& queueFolder, const std::string& id, const std::string& target) {
  const std::string source = JoinPath(JobFolder(queueFolder, id), std::string(kTiffFile));
  if (!IsJobId(id) || !FileExists(source)) return Outcome::Failed("the fax job " + id + " is not in the queue");
  if (!CopyFileOver(source, target)) return Outcome::Failed("cannot copy the fax of job " + id + " to " + target);
  return {};
}

Outcome CancelFaxJob(const std::string& queueFolder, const std::string& id) {
  if (!IsJobId(id)) return Outcome::Failed("the fax job " + id + " is not in the queue");
  // Renamed first: a reader never sees a job half removed.
  const std::string gone = JoinPath(queueFolder, ".cancelled-" + id);
  std::error_code ec;
  fs::remove_all(gone, ec);
  fs::rename(JobFolder(queueFolder, id), gone, ec);
  if (ec) return Outcome::Failed(SystemError("cannot cancel the fax job " + id, ec));
  fs::remove_all(gone, ec);
  return {};
}

QueueConfiguration ReadQueueConfiguration(const std::string& queueFolder) {
  QueueConfiguration c;
  const auto text = ReadWholeFile(JoinPath(queueFolder, std::string(kConfigurationFile)));
  if (!text) return c;
  const auto values = ReadIniSection(*text, kConfigurationSection);
  auto value = [&](std::string_view name, const std::string& fallback) {
    auto it = values.find(ToLower(name));
    const std::string v = it == values.end() ? std::string() : Trim(DecodeIniValue(it->second));
    return v.empty() ? fallback : v;
  };
  c.DiscountRateStart = value("DiscountRateStart", c.DiscountRateStart);
  c.DiscountRateEnd = value("DiscountRateEnd", c.DiscountRateEnd);
  c.UseDeviceTsid = value("UseDeviceTSID", "0") == "1";
  return c;
}

Outcome WriteUseDeviceTsid(const std::string& queueFolder, bool use) {
  QueueConfiguration c = ReadQueueConfiguration(queueFolder);
  c.UseDeviceTsid = use;
  const std::string text = "[" + std::string(kConfigurationSection) + "]\r\nDiscountRateStart=" +
                           EncodeIniValue(c.DiscountRateStart) + "\r\nDiscountRateEnd=" +
                           EncodeIniValue(c.DiscountRateEnd) + "\r\nUseDeviceTSID=" + (use ? "1" : "0") + "\r\n";
  if (!WriteWholeFile(JoinPath(queueFolder, std::string(kConfigurationFile)), text)) {
    return Outcome::Failed("cannot write " + JoinPath(queueFolder, std::string(kConfigurationFile)));
  }
  return {};
}

}  // namespace zorv::faxqueue
