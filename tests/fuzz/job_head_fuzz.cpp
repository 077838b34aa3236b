// Fuzz target of the first look at a job's data: the copies comment, the
// head of the spool file and the PostScript comments read from it (title,
// orientation, user), each logged.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "common/text/utf8_text.h"
#include "core/startup/job_sniffing.h"
#include "core/settings/settings.h"
#include "fuzz_runtime.h"

namespace {

bool IsHeadCommentValue(const std::string& value) {
  return zorv::IsValidUtf8(value) && value.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"postscript.ps",
       "%!PS-Adobe-3.0\n%%Title: Invoice 4711\n%%For: anna\n%%Orientation: Landscape\n"
       "%%BeginNonPPDFeature: NumCopies 3\n%%EndComments\n/Helvetica findfont 12 scalefont setfont\nshowpage\n"},
      {"windows.ps", "\x1b%-12345X@PJL JOB\r\n%!PS-Adobe-3.0\r\n%%Title: R\xe9sum\xe9 \x80 2024\r\n%%For: \\\\srv\\bob\r\n"},
      {"pdf.pdf", "%PDF-1.4\n%%Title: not a comment of PDF\n1 0 obj<<>>endobj\n"},
      {"pcl.pcl", "\x1b" "E\x1b&l1O%%Title: inside PCL\r\n"},
      {"copies.ps", "%!PS\n%%BeginNonPPDFeature: NumCopies 99999\n%%Title:\n%%For:    \n"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rt = zorv::fuzz::FreshRuntime();
  rt->settings.setChecked(zorv::S::UserFromPostscript_Checked, true);
  rt->settings.setValue(zorv::S::LogLevel_Value, 5);
  const std::string spool = rt->folders.DataRoot + "spool.prn";
  std::ofstream(spool, std::ios::binary) << zorv::fuzz::AsText(data, size);

  const int copies = zorv::ReadPostScriptCopies(spool);
  zorv::fuzz::Check(copies >= 1 && copies < 10000, "copies out of range");
  const auto head = zorv::ReadJobDataHead(spool);
  zorv::fuzz::Check(head && head->size() == std::min(size, zorv::kJobDataHeadBytes), "head of the wrong size");
  zorv::fuzz::Check(head->find('\n') == std::string::npos, "LF left in the head");

  zorv::JobIdentity& job = rt->job.identity;
  job.JobDataHead = *head;
  if (zorv::IsPostScriptOrPdfHead(job.JobDataHead)) {
    zorv::ReadHeadComments(*rt);
    for (const std::string* value : {&job.Title, &job.JobOrientation, &job.UserName})
      zorv::fuzz::Check(IsHeadCommentValue(*value), "a head comment value is not one line of UTF-8");
  }
  return 0;
}
