// What the job process and the resident converter say to each other: one
// request, one reply per connection. A message is a 4-byte length and then
// its fields, each a 4-byte length and its bytes (lengths big-endian). The
// server and its workers use the same fields for their own hand-overs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::gsresident {

using Clock = std::chrono::steady_clock;

enum class Outcome {
  Converted,    // Ghostscript ended without error; the output is in place
  Failed,       // Ghostscript reported an error (ExitCode as its program gives)
  TimedOut,     // stopped at the request's time limit
  CpuLimit,     // stopped at the CPU-time limit
  MemoryLimit,  // ran out of its address-space limit
  Declined,     // arguments only a Ghostscript process takes: run one instead
  Restart,      // the server runs with another set-up and has ended: start a new one
};

std::string_view OutcomeName(Outcome outcome);

struct ConversionRequest {
  std::string Setup;          // the set-up the client expects (ServerSetup::Fingerprint)
  std::string WorkingFolder;  // where relative names are taken
  std::chrono::seconds Timeout{600};
  std::vector<std::string> Arguments;  // Ghostscript's arguments, program name left out
  // The text extractor's options (text_tools.h) without its PDF and output:
  // given, the converter reads the page text records of the document it
  // wrote, with its interpreter's copy, which has the text library loaded
  // and started. The job then neither loads that library nor reads the file.
  std::vector<std::string> TextOptions;
};

struct ConversionReply {
  Outcome outcome = Outcome::Failed;
  int ExitCode = 1;
  std::string Messages;  // what Ghostscript wrote, standard output first
  // The extractor's pages ("-" as its output) of the converted document,
  // for a request with TextOptions that converted and whose text could be
  // read; nullopt otherwise.
  std::optional<std::vector<std::string>> TextPages;
};

std::string EncodeFields(const std::vector<std::string>& fields);
std::optional<std::vector<std::string>> DecodeFields(std::string_view body);

// The first field of a body and how many it has, as DecodeFields finds
// them, without copying any: nullopt where DecodeFields refuses the body.
struct FieldsAtAGlance {
  std::string_view first;
  std::size_t count = 0;
};
std::optional<FieldsAtAGlance> GlanceAtFields(std::string_view body);

std::string EncodeRequest(const ConversionRequest& request);
std::optional<ConversionRequest> DecodeRequest(std::string_view body);
std::string EncodeReply(const ConversionReply& reply);
std::optional<ConversionReply> DecodeReply(std::string_view body);

// One whole message on a descriptor; false when it could not all go (or
// arrive) before the deadline, or the peer went away.
bool SendMessage(int fd, std::string_view body, Clock::time_point deadline);
std::optional<std::string> ReceiveMessage(int fd, Clock::time_point deadline, std::size_t largest = 16u << 20);
// The same into `body`, whose room is kept: a message that fits takes no allocation.
bool ReceiveMessage(int fd, std::string& body, Clock::time_point deadline, std::size_t largest = 16u << 20);

}  // namespace zorv::gsresident
