// Fuzz target of the resident converter's socket protocol: the input is
// what arrives on one connection (a length, then the message), read as the
// converter reads a job's request and as the job reads the converter's
// reply; the fields alone are what the converter and its interpreter hand
// each other.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "fuzz_support.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/resident_protocol.h"

namespace {

using namespace zorv::gsresident;

std::string Framed(const std::string& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string frame;
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
  return frame + body;
}

ConversionRequest Request(std::vector<std::string> args) {
  ConversionRequest r;
  r.Setup = "gs 10.0 -dSAFER";
  r.WorkingFolder = "/srv/zorv/zorvtemp/ScrivaneZORVThread01";
  r.Timeout = std::chrono::seconds(600);
  r.Arguments = std::move(args);
  return r;
}

ConversionReply Reply(Outcome outcome, int code, std::string messages) {
  ConversionReply r;
  r.outcome = outcome;
  r.ExitCode = code;
  r.Messages = std::move(messages);
  return r;
}

// The message a peer sent, read as the other end reads it.
std::optional<std::string> Received(std::string_view bytes) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  zorv::UniqueFd reader(pair[0]);
  {
    zorv::UniqueFd peer(pair[1]);
    const int buffer = 1 << 20;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (!zorv::WriteAll(pair[1], bytes)) return std::nullopt;
  }
  // A smaller bound than the converter's: a length it refuses costs no
  // large buffer per input.
  return ReceiveMessage(reader.get(), Clock::now() + std::chrono::seconds(5), 1u << 20);
}

void CheckRequest(const ConversionRequest& request) {
  using zorv::fuzz::Check;
  Check(request.Timeout.count() >= 0, "a negative time limit");
  // The converter takes the time limit as a deadline from now.
  const Clock::time_point now = Clock::now();
  Check(now + request.Timeout >= now, "a time limit that ends before it starts");
  auto again = DecodeRequest(EncodeRequest(request));
  Check(again && again->Setup == request.Setup && again->WorkingFolder == request.WorkingFolder &&
            again->Timeout == request.Timeout && again->Arguments == request.Arguments,
        "a request that does not read back as written");
  std::string reason;
  if (auto plan = PlanConversion(request.Arguments, reason)) {
    Check(!plan->OutputFile.empty(), "a conversion without an output file");
    Check(!plan->Steps.empty(), "a conversion without input");
  } else {
    Check(!reason.empty(), "a request declined without a reason");
  }
}

void CheckReply(const ConversionReply& reply) {
  auto again = DecodeReply(EncodeReply(reply));
  zorv::fuzz::Check(again && again->outcome == reply.outcome && again->ExitCode == reply.ExitCode &&
                        again->Messages == reply.Messages,
                    "a reply that does not read back as written");
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"request.bin", Framed(EncodeRequest(Request({"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                                    "-sOutputFile=out.pdf", "job.ps", "-c", "quit"})))},
      {"declined.bin", Framed(EncodeRequest(Request({"-sDEVICE=png16m", "-o", "page%d.png", "job.ps"})))},
      {"no-args.bin", Framed(EncodeRequest(Request({})))},
      {"reply.bin", Framed(EncodeReply(Reply(Outcome::MemoryLimit, 1, "Error: /VMerror in --run--\n")))},
      {"restart.bin", Framed(EncodeReply(Reply(Outcome::Restart, 0, "")))},
      {"hand-over.bin", Framed(EncodeFields({"job", "/tmp/job-1", "file", "a.ps", "code", "quit"}))},
      {"short.bin", Framed(EncodeFields({"result", "0"})).substr(0, 9)},
      {"too-long.bin", std::string("\x7f\xff\xff\xff", 4) + "convert/1"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = zorv::fuzz::AsText(data, size);
  const auto body = Received(bytes);
  if (!body) return 0;
  zorv::fuzz::Check(body->size() + 4 <= size && bytes.substr(4, body->size()) == *body,
                    "a message that is not the bytes sent");
  if (auto fields = DecodeFields(*body))
    zorv::fuzz::Check(EncodeFields(*fields) == *body, "fields that do not read back as written");
  if (auto request = DecodeRequest(*body)) CheckRequest(*request);
  if (auto reply = DecodeReply(*body)) CheckReply(*reply);
  return 0;
}
