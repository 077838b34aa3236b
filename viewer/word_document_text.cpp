#include "viewer/word_document_text.h"

#include "common/files/path_rules.h"
#include "common/files/whole_file.h"
#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "core/tools/converter_limits.h"
#include "platform/xls/document_summary.h"
#include "viewer/speech_texts.h"

namespace zorv {

std::string ReadWordDocumentText(const std::string& path) {
  const ConverterTempFolder folder("");
  if (!folder.made()) return {};
  const std::string in = JoinPath(folder.path(), "document.doc"), out = JoinPath(folder.path(), "document.txt");
  if (!CopyFileOver(path, in)) return {};
  ProcessRequest request;
  request.Arguments = {"abiword", "--to=txt", "-o", out, in};
  request.WorkingFolder = folder.path();
  request.Environment = ConverterEnvironment(folder.path());
  request.Timeout = std::chrono::minutes(1);
  const ProcessResult run = RunProcess(request);
  const std::optional<std::string> read = run.ExitCode == 0 ? ReadWholeFile(out) : std::nullopt;
  if (!read) return {};
  std::string text = *read;
  if (StartsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  // AbiWord ends its lines with LF; the page's texts use CR LF.
  ReplaceAllExact(text, "\r\n", "\n");
  ReplaceAllExact(text, "\n", "\r\n");
  return text;
}

std::string WordDocumentForSpeech(const std::string& path) {
  return WordDocumentSpeechText(ReadWordDocumentText(path), xls::ReadDocumentSummary(path));
}

}  // namespace zorv
