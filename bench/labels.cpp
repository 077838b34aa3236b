// Labels as a user gets them: 30 records at 3 labels a sheet, filled,
// rendered and written as print jobs for the client viewer, against bare
// AbiWord runs ("abiword --to=pdf") over the same 10 filled sheets, both
// measured in this run. Prints the medians of five rounds and the ratio,
// held against a target of 1.3.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "core/runtime.h"
#include "delivery/print/extra_documents.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Must be a multiple of kPerSheet: the number of sheets is the whole-number quotient, 30 / 3 = 10,
// and a remainder would get no baseline sheet.
constexpr int kRecords = 30;
constexpr int kPerSheet = 3;
constexpr int kRounds = 5;

// The braces keep the font settings inside the label, and \fs16 means 8 pt. Name and city go in
// unescaped, so they must hold no RTF control characters.
std::string Label(const std::string& name, const std::string& city) {
  return "{\\f0\\fs16 " + name + "\\par " + city + "\\par}\n";
}
std::string Sheet(const std::vector<std::string>& labels) {
  // The paper is given in twips, 1440 to the inch: 5669 by 3118 is about 100 by 55 mm. Template
  // and baseline sheets both come from here, so their layouts agree.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\paperw5669\\paperh3118\\margl200\\margr200"
                    "\\margt200\\margb200\n";
  for (const std::string& label : labels) rtf += label;
  return rtf + "}\n";
}
std::string Name(int i) { return "Person " + std::to_string(i); }
std::string City(int i) { return "Town " + std::to_string(i % 7); }

// Works on a copy and needs at least one value; five rounds give v[2], the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Owns a fresh temporary folder and deletes it with its contents at the end of its life. A copy
// would delete the same folder, so the rounds take it by reference.
struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "zorv-labels-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// One round of the system: the labels of the data file as viewer print jobs.
double SystemRound(const Folder& home, const std::string& data, const std::string& templateFile) {
  // A new runtime each round, so no state of the job carries over from the round before.
  zorv::Runtime rt;
  rt.folders.ProgramFolder = rt.folders.DataRoot = home.path.string() + "/";
  rt.log.EchoLostRecordsToStderr = false;
  rt.job.folders.PortTempFolder = (home.path / "ZORVTemp/port01").string();
  fs::create_directories(rt.job.folders.PortTempFolder);
  // Clears the previous round's print jobs, so that the count below finds only those of this
  // round. Print itself is left for the call to make.
  fs::remove_all(home.path / "userdata/alice/Print");
  fs::create_directories(home.path / "userdata/alice");
  rt.job.identity.JobOwnerLower = rt.job.identity.VariablesOwner = "alice";
  rt.job.identity.JobDescriptionPlain = "Labels";
  // The lists must have their slots before they are indexed. Slots 1 and 2 take the two variables,
  // whose names match both the elements of the data file and the placeholders of the template.
  rt.job.VariableDefinitions.resize(zorv::kVariableSlots);
  rt.job.CapturedVariables.resize(zorv::kCapturedSlots);
  rt.job.VariableDefinitions[1].Name = "name";
  rt.job.VariableDefinitions[2].Name = "city";
  rt.job.VariableDefinitions[1].Xml = rt.job.VariableDefinitions[2].Xml = true;
  const auto start = Clock::now();
  zorv::PrintExtraDocuments(rt, rt.job, data, templateFile, "Labels", "alice;1\a1\a", "");
  // The time is taken before the jobs are counted, so the check costs the system nothing.
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  int jobs = 0;
  // Each print job is counted by its .txt file, and files with other extensions are passed over;
  // 30 records at 3 a sheet should give 10.
  for (const auto& entry : fs::directory_iterator(home.path / "userdata/alice/Print"))
    jobs += entry.path().extension() == ".txt" ? 1 : 0;
  if (jobs != kRecords / kPerSheet) std::fprintf(stderr, "expected %d print jobs, found %d\n", kRecords / kPerSheet, jobs);
  return s;
}

// One round of the baseline: AbiWord over the filled sheets, one after the other.
double BaselineRound(const Folder& home, const std::vector<std::string>& sheets) {
  const auto start = Clock::now();
  // Each sheet gets its own AbiWord process, so the baseline holds ten program starts. The PDF
  // lands beside its sheet, as in sheet0.rtf.pdf, and later rounds write to the same name.
  for (const std::string& sheet : sheets) {
    zorv::ProcessRequest request;
    request.Arguments = {"abiword", "--to=pdf", "-o", sheet + ".pdf", sheet};
    request.Environment = {"HOME=" + home.path.string()};
    const zorv::ProcessResult r = zorv::RunProcess(request);
    if (r.ExitCode != 0) std::fprintf(stderr, "abiword exited %d: %s\n", r.ExitCode, r.Errors.c_str());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  Folder home;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<labels>";
  for (int i = 1; i <= kRecords; ++i)
    xml += "<record><name>" + Name(i) + "</name><city>" + City(i) + "</city></record>";
  const std::string data = (home.path / "data.xml").string();
  zorv::WriteWholeFile(data, xml + "</labels>\n");
  const std::string templateFile = (home.path / "label.rtf").string();
  // The template repeats the same placeholders in three labels, so a sheet has to take three
  // successive records rather than one record three times.
  zorv::WriteWholeFile(templateFile, Sheet(std::vector<std::string>(kPerSheet, Label("%name%", "%city%"))));

  std::vector<std::string> sheets;
  for (int s = 0; s < kRecords / kPerSheet; ++s) {
    std::vector<std::string> labels;
    // Sheet s holds records s * 3 + 1 to s * 3 + 3: sheet 0 has 1 to 3 and sheet 9 has 28 to 30,
    // the same grouping expected of the system.
    for (int i = 1; i <= kPerSheet; ++i) labels.push_back(Label(Name(s * kPerSheet + i), City(s * kPerSheet + i)));
    sheets.push_back((home.path / ("sheet" + std::to_string(s) + ".rtf")).string());
    zorv::WriteWholeFile(sheets.back(), Sheet(labels));
  }

  std::vector<double> system, baseline;
  for (int round = 0; round < kRounds; ++round) {
    // Baseline and system take turns within a round, so a change in the machine's load is likely
    // to reach both medians.
    baseline.push_back(BaselineRound(home, sheets));
    system.push_back(SystemRound(home, data, templateFile));
  }
  const double ratio = Median(system) / Median(baseline);
  std::printf("labels: %d records, %d a sheet, as viewer print jobs\n", kRecords, kPerSheet);
  std::printf("  system   %.3f s (median of %d)\n", Median(system), kRounds);
  std::printf("  abiword  %.3f s (median of %d, %d sheets)\n", Median(baseline), kRounds, kRecords / kPerSheet);
  // The comparison is strict and made before rounding, so a ratio of exactly 1.3 is marked as
  // missed; the program still returns 0.
  std::printf("  ratio    %.2f (target under 1.30)%s\n", ratio, ratio < 1.3 ? "" : "  MISSED");
  return 0;
}
