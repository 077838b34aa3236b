/*
 * Turns conversion requests and replies into length-prefixed bytes and moves those bytes over a
 * descriptor under a deadline. The encoders build a list of strings and join it with EncodeFields;
 * the decoders split the body with DecodeFields and then check tag, field count and numbers,
 * giving nullopt on the first mismatch. SendMessage and ReceiveMessage add one more length around
 * a body without looking inside it. Nothing is shared between calls, but after a failed send or
 * receive the stream may stand in the middle of a message, so the descriptor cannot carry another
 * one.
 */
#include "platform/gsresident/resident_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace zorv::gsresident {
namespace {

constexpr std::string_view kRequestTag = "convert/1";
// The longest time limit a request may give: the converter counts it from
// now on its clock, whose nanoseconds a larger one would overflow.
constexpr long long kLongestTimeout = 366LL * 24 * 60 * 60;
constexpr std::string_view kReplyTag = "result/1";
// What follows it in a reply are the pages of the converted document's text.
constexpr std::string_view kTextTag = "text";

// Shifts by 24, 16, 8 and 0 put the highest byte first: 300 (0x12C) becomes 00 00 01 2C.
void PutLength(char (&out)[4], std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

void PutLength(std::string& out, std::size_t n) {
  char length[4];
  PutLength(length, n);
  out.append(length, sizeof length);
}

std::uint32_t GetLength(std::string_view bytes) {
  std::uint32_t v = 0;
  // Through unsigned char, since a plain char of 0x80 or more may be negative and would set the
  // bits above it when widened.
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return v;
}

// Calls take(field) for each field of a body in turn; false where the body
// does not divide into whole fields.
template <typename Take>
bool ForEachField(std::string_view body, Take take) {
  // An empty body is valid and has no fields. On a bad length the fields before it have already
  // been handed to `take`, so callers drop what they gathered when this returns false.
  std::size_t at = 0;
  while (at < body.size()) {
    if (body.size() - at < 4) return false;
    const std::uint32_t n = GetLength(body.substr(at, 4));
    at += 4;
    // Compared with what is left, not as at + n, which cannot wrap. In a 10-byte body whose first
    // length says 7, only 6 bytes remain after it, so the body is refused.
    if (n > body.size() - at) return false;
    take(body.substr(at, n));
    at += n;
  }
  return true;
}

// The whole text must be one decimal number: "12x", an empty text and a value too large for long
// long all give nullopt. A minus sign is accepted, so callers check the range.
std::optional<long long> Number(std::string_view text) {
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// DecodeReply finds an outcome by comparing names over this table. A new Outcome needs an entry
// here and a case in OutcomeName, or its replies are refused or read as Failed.
constexpr Outcome kOutcomes[] = {Outcome::Converted, Outcome::Failed,      Outcome::TimedOut, Outcome::CpuLimit,
                                 Outcome::MemoryLimit, Outcome::Declined, Outcome::Restart};

// Never negative, which poll would take as waiting without end. The cap of one hour keeps the
// count within int; WaitFor polls again when the deadline lies further off.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000 * 60 * 60));
}

// Waits until the descriptor is ready for `events`; false at the deadline or on hang-up.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && Clock::now() < deadline) continue;  // a wait longer than one poll
    if (n <= 0) return false;
    // Data that arrived before a hang-up still reports POLLIN and is read; a hang-up alone does
    // not, and ends the wait.
    return (p.revents & events) != 0;
  }
}

// The deadline covers all `size` bytes together, so a peer that sends them singly gains no time.
bool ReadExactly(int fd, char* into, std::size_t size, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the end of the stream: the peer closed before the whole size came.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Converted: return "converted";
    case Outcome::Failed: return "failed";
    case Outcome::TimedOut: return "timed out";
    case Outcome::CpuLimit: return "cpu limit";
    case Outcome::MemoryLimit: return "memory limit";
    case Outcome::Declined: return "declined";
    case Outcome::Restart: return "restart";
  }
  return "failed";
}

std::string EncodeFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& field : fields) {
    PutLength(out, field.size());
    out += field;
  }
  return out;
}

std::optional<std::vector<std::string>> DecodeFields(std::string_view body) {
  std::vector<std::string> fields;
  if (!ForEachField(body, [&fields](std::string_view field) { fields.emplace_back(field); })) return std::nullopt;
  return fields;
}

std::optional<FieldsAtAGlance> GlanceAtFields(std::string_view body) {
  FieldsAtAGlance glance;
  const auto take = [&glance](std::string_view field) {
    // A view into the caller's body, valid only as long as those bytes are.
    if (glance.count++ == 0) glance.first = field;
  };
  if (!ForEachField(body, take)) return std::nullopt;
  return glance;
}

std::string EncodeRequest(const ConversionRequest& request) {
  // The text options are packed into one field of their own, so their number cannot be confused
  // with that of the arguments: two options and three arguments make 5 + 3 = 8 fields.
  std::vector<std::string> fields = {std::string(kRequestTag), request.Setup, request.WorkingFolder,
                                     std::to_string(request.Timeout.count()), EncodeFields(request.TextOptions)};
  fields.insert(fields.end(), request.Arguments.begin(), request.Arguments.end());
  return EncodeFields(fields);
}

std::optional<ConversionRequest> DecodeRequest(std::string_view body) {
  auto fields = DecodeFields(body);
  if (!fields || fields->size() < 5 || (*fields)[0] != kRequestTag) return std::nullopt;
  const auto timeout = Number((*fields)[3]);
  if (!timeout || *timeout < 0 || *timeout > kLongestTimeout) return std::nullopt;
  auto textOptions = DecodeFields((*fields)[4]);
  if (!textOptions) return std::nullopt;
  ConversionRequest r;
  r.Setup = (*fields)[1];
  r.WorkingFolder = (*fields)[2];
  r.Timeout = std::chrono::seconds(*timeout);
  r.TextOptions = std::move(*textOptions);
  r.Arguments.assign(fields->begin() + 5, fields->end());
  return r;
}

std::string EncodeReply(const ConversionReply& reply) {
  std::vector<std::string> fields = {std::string(kReplyTag), std::string(OutcomeName(reply.outcome)),
                                     std::to_string(reply.ExitCode), reply.Messages};
  // The tag goes out even for an empty list of pages: five fields mean text without pages, four
  // mean no text.
  if (reply.TextPages) {
    fields.emplace_back(kTextTag);
    fields.insert(fields.end(), reply.TextPages->begin(), reply.TextPages->end());
  }
  return EncodeFields(fields);
}

std::optional<ConversionReply> DecodeReply(std::string_view body) {
  auto fields = DecodeFields(body);
  // A converter that was not asked for text (or makes way for another
  // set-up) answers with the first four fields only.
  if (!fields || fields->size() < 4 || (*fields)[0] != kReplyTag) return std::nullopt;
  if (fields->size() > 4 && (*fields)[4] != kTextTag) return std::nullopt;
  const auto code = Number((*fields)[2]);
  if (!code) return std::nullopt;
  ConversionReply r;
  bool known = false;
  for (Outcome o : kOutcomes)
    if (OutcomeName(o) == (*fields)[1]) {
      r.outcome = o;
      known = true;
    }
  // An unknown name refuses the reply; otherwise it would pass as the default, Failed.
  if (!known) return std::nullopt;
  r.ExitCode = static_cast<int>(*code);
  r.Messages = (*fields)[3];
  if (fields->size() > 4)
    r.TextPages.emplace(std::make_move_iterator(fields->begin() + 5), std::make_move_iterator(fields->end()));
  return r;
}

bool SendMessage(int fd, std::string_view body, Clock::time_point deadline) {
  // The length and the body go out as they are: a frame put together first
  // copied the body, and its allocation cost a page copy in a process that
  // shares its heap with a fork.
  char head[4];
  PutLength(head, body.size());
  const iovec pieces[2] = {{head, sizeof head}, {const_cast<char*>(body.data()), body.size()}};
  const std::size_t total = sizeof head + body.size();
  std::size_t sent = 0;
  // Each turn rebuilds the pieces from `sent`, as a write may stop anywhere. With a 10-byte body
  // and 6 bytes sent, the head uses up 4 of the skip and the body goes on from its byte 2 with 8
  // left.
  while (sent < total) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    iovec left[2];
    int count = 0;
    std::size_t skip = sent;
    for (const iovec& piece : pieces) {
      if (skip >= piece.iov_len) {
        skip -= piece.iov_len;
        continue;
      }
      left[count++] = {static_cast<char*>(piece.iov_base) + skip, piece.iov_len - skip};
      skip = 0;
    }
    msghdr message{};
    message.msg_iov = left;
    message.msg_iovlen = static_cast<std::size_t>(count);
    // MSG_NOSIGNAL: a peer that went away is an error here, not a signal.
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    // A pipe takes writev instead, which has no such flag; there it is the SIG_IGN set in
    // RunServer that makes a closed reader an error. The errno tested next is then writev's.
    if (n < 0 && errno == ENOTSOCK) n = ::writev(fd, left, count);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveMessage(int fd, std::string& body, Clock::time_point deadline, std::size_t largest) {
  char head[4];
  if (!ReadExactly(fd, head, 4, deadline)) return false;
  const std::uint32_t n = GetLength(std::string_view(head, 4));
  // Checked before the resize, so a length from the peer cannot claim more memory than `largest`.
  if (n > largest) return false;
  body.resize(n);
  return n == 0 || ReadExactly(fd, body.data(), n, deadline);
}

std::optional<std::string> ReceiveMessage(int fd, Clock::time_point deadline, std::size_t largest) {
  std::string body;
  if (!ReceiveMessage(fd, body, deadline, largest)) return std::nullopt;
  return body;
}

}  // namespace zorv::gsresident
