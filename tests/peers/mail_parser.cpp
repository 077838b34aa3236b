/*
 * Lets Python's email package judge messages and turns its findings into plain structs. Input
 * bytes are written to a temporary file, RunPython runs a script on that file, and its standard
 * output is the result. ParseMail reads that output line by line, the first word of each line
 * saying what the rest holds. MailPartBytes and Md5Of use short inline scripts and return the
 * output itself.
 */
#include "peers/mail_parser.h"

#include <sstream>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "test_support.h"

namespace zorv::test {

int ParsedMail::Count(const std::string& header) const {
  int n = 0;
  for (const auto& [name, value] : Headers) n += EqualsIgnoreCase(name, header) ? 1 : 0;
  return n;
}

// An absent header and an empty one both give an empty string; Count tells them apart.
std::string ParsedMail::Header(const std::string& header) const {
  for (const auto& [name, value] : Headers)
    if (EqualsIgnoreCase(name, header)) return value;
  return {};
}

namespace {

// The file goes last, so an inline script after -c finds it as sys.argv[1]. `failure` is written
// only on error, and whatever output there was is returned even then.
std::string RunPython(const std::vector<std::string>& args, const std::string& file, std::string& failure) {
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3"};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.Arguments.push_back(file);
  request.Timeout = std::chrono::seconds(60);
  ProcessResult result = RunProcess(request);
  if (!result.Started || result.ExitCode != 0) failure = "python failed: " + result.StartError + result.Errors;
  return result.Output;
}

}  // namespace

ParsedMail ParseMail(const std::string& bytes) {
  ParsedMail mail;
  TempFolder dir;
  WriteFile(dir.file("m.eml"), bytes);
  std::istringstream out(
      RunPython({std::string(ZORV_SOURCE_DIR) + "/tests/peers/mail_parse.py"}, dir.file("m.eml"), mail.Failure));
  std::string line;
  while (std::getline(out, line)) {
    std::string rest = line;
    const std::string kind = SplitFirst(rest, " ");
    if (kind == "header") {
      // Only the first ": " splits, so "Subject: Re: hi" gives the name Subject and the value "Re:
      // hi".
      std::string name = SplitFirst(rest, ": ");
      mail.Headers.emplace_back(name, rest);
    } else if (kind == "from-name") {
      mail.FromName = rest;
    } else if (kind == "from-address") {
      mail.FromAddress = rest;
    } else if (kind == "multipart") {
      mail.Multiparts.push_back(rest);
    } else if (kind == "part") {
      ParsedPart p;
      // The fields are taken off in the order the script prints them, separated by "|"; the
      // checksum is what remains. A size that is not a number becomes 0.
      p.ContentType = SplitFirst(rest, "|");
      p.Charset = SplitFirst(rest, "|");
      p.FileName = SplitFirst(rest, "|");
      p.ContentId = SplitFirst(rest, "|");
      p.Size = static_cast<std::size_t>(ToIntDef(SplitFirst(rest, "|"), 0));
      p.Md5 = rest;
      mail.Parts.push_back(p);
    } else if (kind == "text" && !mail.Parts.empty()) {
      // Belongs to the part read last, so a text line counts only after its part line.
      mail.Parts.back().Text = rest;
    } else if (kind == "defect") {
      mail.Defects.push_back(rest);
    }
  }
  return mail;
}

// Leaves are numbered depth first: with an alternative of plain and HTML followed by a PDF, they
// are 0, 1 and 2. An index past the end stops the script before it writes, which gives an empty
// string.
std::string MailPartBytes(const std::string& message, int index) {
  TempFolder dir;
  WriteFile(dir.file("m.eml"), message);
  std::string failure;
  return RunPython({"-c",
                    "import email,sys\n"
                    "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
                    "p=[x for x in m.walk() if not x.is_multipart()]\n"
                    "sys.stdout.buffer.write(p[" + std::to_string(index) + "].get_payload(decode=True) or b'')"},
                   dir.file("m.eml"), failure);
}

std::string Md5Of(const std::string& bytes) {
  TempFolder dir;
  WriteFile(dir.file("b"), bytes);
  std::string failure;
  std::string out = RunPython({"-c", "import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())"},
                              dir.file("b"), failure);
  // Python's print adds a newline, which would spoil a comparison.
  return Trim(out);
}

}  // namespace zorv::test
