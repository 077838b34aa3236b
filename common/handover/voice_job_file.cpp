#include "common/handover/voice_job_file.h"

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string TakeLine(std::string_view& rest) {
  const std::size_t eol = rest.find('\n');
  std::string line(rest.substr(0, eol));
  rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string VoiceJobFileText(const VoiceJob& job) {
  return OneLine(job.Number) + "\r\n" + DefaultIfBlank(OneLine(job.Voice), "DEFAULT") + "\r\n" + OneLine(job.Text) +
         "\r\n";
}

bool WriteVoiceJobFile(const std::string& path, const VoiceJob& job) {
  // WriteWholeFile writes "<path>.zorv<pid>.tmp" first, which "?-*.txt" does
  // not match, and renames it.
  return WriteWholeFile(path, VoiceJobFileText(job));
}

VoiceJob ParseVoiceJobFile(std::string_view content) {
  VoiceJob job;
  job.Number = TakeLine(content);
  job.Voice = TakeLine(content);
  std::string text(content);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  job.Text = text;
  return job;
}

}  // namespace zorv
