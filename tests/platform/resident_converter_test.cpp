// The resident converter program against Ghostscript processes: the same
// pages, texts and page sizes for a table of documents; documents that try
// to change the interpreter leave the next job unchanged; loops, memory
// bombs and errors end within their limits and the next job converts.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/text/postscript_text.h"
#include "common/process/process_runner.h"
#include "pdf_fixtures.h"
#include "platform/gsresident/resident_client.h"
#include "platform/pdftext/text_tools.h"
#include "test_support.h"

extern char** environ;

namespace zorv::gsresident {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using test::ProgramOutput;
using test::QpdfPageCount;
using test::TempFolder;
using test::WriteFile;

// The job's conversion line, as the job process hands it over.
std::vector<std::string> JobLine(const std::string& input, const std::string& output, const std::string& paper = "a4") {
  return {"-q", "-dSAFER", "-dPDFFitPage", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS#/printer", "-sDEVICE#pdfwrite",
          "-sORIENTATION=portrait", "-sPAPERSIZE=" + paper, "-sOutputFile#" + output, "-sAutoRotatePages#All",
          "-dCompatibilityLevel#1.4", "-dHaveTransparency=true", "-f", input};
}

// "W x H" of every page, as pdfinfo gives them.
std::vector<std::string> PageSizes(const std::string& pdf) {
  std::istringstream in(ProgramOutput({"pdfinfo", "-f", "1", "-l", "9999", pdf}));
  std::vector<std::string> sizes;
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(" size: ");
    if (line.rfind("Page ", 0) == 0 && at != std::string::npos) sizes.push_back(line.substr(at + 7));
  }
  return sizes;
}

struct Content {
  int pages = -1;
  std::vector<std::string> texts;
  std::vector<std::string> sizes;
  bool operator==(const Content&) const = default;
};

Content ContentOf(const std::string& pdf) { return {QpdfPageCount(pdf), PageTexts(pdf), PageSizes(pdf)}; }

std::ostream& operator<<(std::ostream& out, const Content& c) {
  out << c.pages << " pages:";
  for (std::size_t i = 0; i < c.texts.size(); ++i)
    out << " [" << (i < c.sizes.size() ? c.sizes[i] : "?") << "] " << c.texts[i];
  return out;
}

int RunGhostscriptProcess(const std::vector<std::string>& args) {
  ProcessRequest request;
  request.Arguments = {"gs"};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request).ExitCode;
}

// A process of the converter serving a folder, as /proc shows it.
struct ConverterProcess {
  int pid = 0, parent = 0;
  std::string commandLine;  // arguments joined by blanks
  std::string name;         // its comm
  bool ended = false;       // a zombie: ended, not yet waited for
};

// The processes whose command line names `folder` as a converter's (the
// converters, their templates and the templates' jobs), and the ended
// children of those, whose command lines are gone.
std::vector<ConverterProcess> ConverterProcessesOf(const std::string& folder) {
  std::vector<ConverterProcess> found, ended;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = test::ReadFile(entry.path().string() + "/stat");
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) continue;  // gone meanwhile
    ConverterProcess p;
    char state = 0;
    std::istringstream(stat.substr(name + 1)) >> state >> p.parent;
    p.ended = state == 'Z';
    p.pid = std::stoi(pid);
    if (p.ended) {
      ended.push_back(p);
      continue;
    }
    p.commandLine = test::ReadFile(entry.path().string() + "/cmdline");
    std::replace(p.commandLine.begin(), p.commandLine.end(), '\0', ' ');
    if (p.commandLine.find("zorvconverter") == std::string::npos ||
        p.commandLine.find(" " + folder + " ") == std::string::npos)
      continue;
    p.name = test::ReadFile(entry.path().string() + "/comm");
    found.push_back(p);
  }
  std::set<int> pids;
  for (const ConverterProcess& p : found) pids.insert(p.pid);
  for (const ConverterProcess& p : ended)
    if (pids.count(p.parent)) found.push_back(p);
  return found;
}

// The command lines of the converters serving `folder`; their workers
// (children of a converter) are not counted.
std::vector<std::string> ConvertersOf(const std::string& folder) {
  const std::vector<ConverterProcess> all = ConverterProcessesOf(folder);
  std::set<int> pids;
  for (const ConverterProcess& p : all) pids.insert(p.pid);
  std::vector<std::string> servers;
  for (const ConverterProcess& p : all)
    if (!p.ended && !pids.count(p.parent)) servers.push_back(p.commandLine);
  return servers;
}

// Ended children not yet waited for (zombies) of the converters serving `folder`.
int UnreapedChildrenOf(const std::string& folder) {
  const std::vector<ConverterProcess> all = ConverterProcessesOf(folder);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const ConverterProcess& p) { return p.ended; }));
}

// Waits (bounded) until no ended child of the folder's converters waits to be waited for; how many still do.
int AwaitUnreapedChildren(const std::string& folder) {
  int left = UnreapedChildrenOf(folder);
  for (int i = 0; i < 50 && left > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = UnreapedChildrenOf(folder);
  }
  return left;
}

// Waits (bounded) until the process has ended, waited for or not.
bool AwaitEnded(int pid) {
  for (int i = 0; i < 200; ++i) {
    const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty() || stat.find(") Z") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The running template interpreters of the converter serving `folder`.
std::vector<int> TemplatesOf(const std::string& folder) {
  std::vector<int> found;
  for (const ConverterProcess& p : ConverterProcessesOf(folder))
    if (p.name == "zorvconv-ready\n" && !p.ended) found.push_back(p.pid);
  return found;
}

// The children forked ahead for the next job of the converter serving `folder`.
std::vector<int> SparesOf(const std::string& folder) {
  std::vector<int> found;
  for (const ConverterProcess& p : ConverterProcessesOf(folder))
    if (p.name == "zorvconv-spare\n" && !p.ended) found.push_back(p.pid);
  return found;
}

// Waits (bounded) until a child forked ahead waits for the folder's next job; its pid, or 0.
int AwaitSpare(const std::string& folder) {
  for (int i = 0; i < 100; ++i) {
    const std::vector<int> spares = SparesOf(folder);
    if (spares.size() == 1) return spares[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// Waits (bounded) until one template runs for the folder and it is not `old`; its pid, or 0.
int AwaitTemplateOtherThan(const std::string& folder, int old) {
  for (int i = 0; i < 100; ++i) {
    const std::vector<int> templates = TemplatesOf(folder);
    if (templates.size() == 1 && templates[0] != old) return templates[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// The job folders in a converter's folder.
int JobFoldersOf(const std::string& folder) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("job-", 0) == 0) ++found;
  return found;
}

// Waits (bounded) until `count` converters serve the folder.
bool AwaitConverters(const std::string& folder, std::size_t count) {
  for (int i = 0; i < 100; ++i) {
    if (ConvertersOf(folder).size() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class ResidentConverterTest : public ::testing::Test {
 protected:
  ResidentConverterTest() {
    converter_.Setup.Folder = temp_.file("converter");
    converter_.Setup.IdleExit = std::chrono::seconds(60);
    converter_.Program = test::BinPath("zorvconverter");
    converter_.Setup.Environment = ResidentEnvironment(environ);
  }
  ~ResidentConverterTest() override {
    // Without its socket the converter ends within a second.
    std::error_code ec;
    fs::remove_all(converter_.Setup.Folder, ec);
    EXPECT_TRUE(AwaitConverters(converter_.Setup.Folder, 0));
  }

  std::optional<ConversionReply> Convert(const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    ConversionRequest request;
    request.WorkingFolder = temp_.path();
    request.Timeout = timeout;
    request.Arguments = args;
    reason_.clear();
    return ConvertWithResident(converter_, request, reason_);
  }

  // Kills `pid` and checks, once it has ended (not yet waited for, as the
  // converter finds it), that the next job of two pages converts.
  void KillThenConvertTheNextJob(int pid, const std::string& input) {
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(AwaitEnded(pid));
    auto reply = Convert(JobLine(input, temp_.file("after.pdf")));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(PageTexts(temp_.file("after.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
  }

  std::string Document(const std::string& name, const std::string& postScript) {
    const std::string path = temp_.file(name);
    WriteFile(path, postScript);
    return path;
  }

  TempFolder temp_;
  ResidentConverter converter_;
  std::string reason_;
};

TEST_F(ResidentConverterTest, GivesTheSamePagesTextsAndSizesAsAGhostscriptProcess) {
  std::ostringstream many;
  many << "%!PS-Adobe-3.0\n/Helvetica findfont 10 scalefont setfont\n";
  for (int p = 1; p <= 12; ++p) many << "50 780 moveto (Statement page " << p << " of 12, 12.50 EUR) show showpage\n";
  const std::string pdfInput = temp_.file("input.pdf");
  ASSERT_TRUE(test::MakePdf("%!PS\n<< /PageSize [420 595] >> setpagedevice /Times-Roman findfont 14 scalefont "
                            "setfont 40 500 moveto (An A5 page of a PDF) show showpage\n",
                            pdfInput));
  const struct {
    const char* name;
    std::string input;
    std::string paper;
  } cases[] = {
      {"one page", Document("one.ps", test::NumberedPagesPostScript(1)), "a4"},
      {"twelve pages", Document("many.ps", many.str()), "a4"},
      {"letter paper", Document("letter.ps", test::NumberedPagesPostScript(3)), "letter"},
      {"own page sizes",
       Document("sizes.ps",
                "%!PS\n/Courier findfont 12 scalefont setfont\n"
                "<< /PageSize [842 595] >> setpagedevice 40 300 moveto (Landscape A4) show showpage\n"
                "<< /PageSize [283 425] >> setpagedevice 20 200 moveto (A6) show showpage\n"),
       "a4"},
      {"colours and accents",
       Document("colours.ps",
                "%!PS\n/Helvetica-Bold findfont 16 scalefont setfont 254 255 div 1 255 div 1 255 div setrgbcolor\n"
                "72 700 moveto (Command text) show 0 0 1 setrgbcolor 72 650 moveto (M\\374ller \\351t\\351) show "
                "showpage\n"),
       "a4"},
      {"a PDF fitted to the paper", pdfInput, "a4"},
      {"the sample invoice", std::string(ZORV_SOURCE_DIR) + "/samples/invoice.ps", "a4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string byProcess = temp_.file("process.pdf"), byResident = temp_.file("resident.pdf");
    ASSERT_EQ(RunGhostscriptProcess(JobLine(c.input, byProcess, c.paper)), 0);
    auto reply = Convert(JobLine(c.input, byResident, c.paper));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(reply->ExitCode, 0);
    const Content expected = ContentOf(byProcess);
    ASSERT_GT(expected.pages, 0);
    EXPECT_EQ(ContentOf(byResident), expected);
  }
}

// A job may ask for its document's text with its conversion: the child
// that converted reads it with the job's extractor options, and the job
// gets what the extractor gives for the document in place. A conversion
// that fails, a job that does not ask, or a converter with the tuning
// switch off (it loads no text reading), gives none.
TEST_F(ResidentConverterTest, AJobThatAsksGetsTheExtractorsTextOfItsDocument) {
  const std::string accents = Document(
      "accents.ps",
      "%!PS\n/Helvetica findfont 16 scalefont setfont 254 255 div 1 255 div 1 255 div setrgbcolor\n"
      "72 700 moveto (Command text) show 0 0 1 setrgbcolor 72 650 moveto (M\\374ller \\351t\\351) show showpage\n"
      "72 700 moveto (Second page) show showpage\n");
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    bool textExpected;
    bool tuningOff = false;
  } cases[] = {
      {"UTF-8", accents, {"-xml", "-enc", "UTF-8", "-c"}, true},
      {"ISO 8859-1", accents, {"-xml", "-enc", "ISO-8859-1", "-c"}, true},
      // Read by more than one thread in the child (the template starts none).
      {"forty pages", Document("many.ps", test::NumberedPagesPostScript(40)), {"-xml", "-enc", "UTF-8", "-c"}, true},
      {"not asked", accents, {}, false},
      {"a PostScript error", Document("bad.ps", "%!PS\n72 72 moveto nosuchoperator\n"),
       {"-xml", "-enc", "UTF-8", "-c"}, false},
      {"tuning off", accents, {"-xml", "-enc", "UTF-8", "-c"}, false, true},
  };
  // The first job waits for the converter to start: its child is forked as
  // soon as the interpreter has, before the template loads the text reading,
  // and loads the reading itself beside the conversion.
  {
    ConversionRequest first;
    first.WorkingFolder = temp_.path();
    first.Timeout = std::chrono::seconds(60);
    first.Arguments = JobLine(accents, temp_.file("first.pdf"));
    first.TextOptions = {"-xml", "-enc", "UTF-8", "-c"};
    auto reply = ConvertWithResident(converter_, first, reason_);
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    ASSERT_TRUE(reply->TextPages.has_value());
    const pdftext::TextToolPages read =
        pdftext::RunTextExtractorPages({"-xml", "-enc", "UTF-8", "-c", temp_.file("first.pdf"), "-"}, temp_.path());
    ASSERT_TRUE(read.Succeeded) << read.Messages;
    EXPECT_EQ(*reply->TextPages, read.Pages);
    EXPECT_EQ(QpdfPageCount(temp_.file("first.pdf")), 2);
  }
  const std::vector<std::string> environment = converter_.Setup.Environment;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    converter_.Setup.Environment = environment;
    if (c.tuningOff) converter_.Setup.Environment.push_back("ZORV_TUNING=off");
    const std::string output = temp_.file("text.pdf");
    ConversionRequest request;
    request.WorkingFolder = temp_.path();
    request.Timeout = std::chrono::seconds(60);
    request.Arguments = JobLine(c.input, output);
    request.TextOptions = c.options;
    auto reply = ConvertWithResident(converter_, request, reason_);
    ASSERT_TRUE(reply) << reason_;
    ASSERT_EQ(reply->TextPages.has_value(), c.textExpected) << reply->Messages;
    if (!c.textExpected) continue;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {output, "-"});
    const pdftext::TextToolPages read = pdftext::RunTextExtractorPages(args, temp_.path());
    ASSERT_TRUE(read.Succeeded) << read.Messages;
    EXPECT_EQ(*reply->TextPages, read.Pages);
    EXPECT_EQ(reply->TextPages->size(), static_cast<std::size_t>(QpdfPageCount(output)));
  }
}

// A job looks whether its converter runs before the conversion (it then
// leaves the text library unloaded): a killed converter's socket is no
// converter.
TEST_F(ResidentConverterTest, ASocketLeftByAKilledConverterIsNoConverterRunning) {
  const std::string& folder = converter_.Setup.Folder;
  EXPECT_FALSE(ConverterRunningIn(folder));
  auto reply = Convert(JobLine(Document("in.ps", test::NumberedPagesPostScript(1)), temp_.file("out.pdf")));
  ASSERT_TRUE(reply) << reason_;  // none was running: it converted on its own and started one
  ASSERT_TRUE(AwaitConverters(folder, 1));
  for (int i = 0; i < 200 && !ConverterRunningIn(folder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ConverterRunningIn(folder));
  int server = 0;
  const std::vector<ConverterProcess> all = ConverterProcessesOf(folder);
  for (const ConverterProcess& p : all)
    if (!p.ended && std::none_of(all.begin(), all.end(), [&](const ConverterProcess& q) { return q.pid == p.parent; }))
      server = p.pid;
  ASSERT_GT(server, 0);
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  ASSERT_TRUE(AwaitEnded(server));
  EXPECT_TRUE(fs::exists(folder + "/" + kSocketName));
  EXPECT_FALSE(ConverterRunningIn(folder));
}

TEST_F(ResidentConverterTest, RelativeNamesAreTakenInTheWorkingFolder) {
  Document("rel.ps", test::NumberedPagesPostScript(2));
  std::vector<std::string> line = JobLine("rel.ps", "rel.pdf");
  auto reply = Convert(line);
  ASSERT_TRUE(reply) << reason_;
  EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
  EXPECT_EQ(PageTexts(temp_.file("rel.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
}

TEST_F(ResidentConverterTest, DocumentsThatChangeTheInterpreterLeaveTheNextJobUnchanged) {
  const std::string plain = Document("plain.ps",
                                     "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Invoice 4711) show "
                                     "72 650 moveto (Total 12.50) show showpage\n"
                                     "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Second page) show "
                                     "showpage\n");
  const std::string expectedPdf = temp_.file("expected.pdf");
  ASSERT_EQ(RunGhostscriptProcess(JobLine(plain, expectedPdf)), 0);
  const Content expected = ContentOf(expectedPdf);
  ASSERT_EQ(expected.pages, 2);

  const struct {
    const char* name;
    std::string postScript;
  } hostile[] = {
      {"redefines showpage",
       "%!PS\n/showpage { } def userdict /showpage { } put systemdict /showpage { } .forceput\n"
       "serverdict begin 0 exitserver\n/showpage { } def\n(x) print\n"},
      {"leaves its job", "%!PS\ntrue 0 startjob pop /showpage { erasepage } bind def\n"},
      {"sets user and device parameters",
       "%!PS\n<< /MaxFontCache 10 /MaxOpStack 100 >> setuserparams\n"
       "<< /PageSize [100 100] /HWResolution [9 9] >> setpagedevice\n"
       "<< /ColorImageResolution 9 /AutoRotatePages /None >> setdistillerparams\n"
       "/Helvetica findfont 8 scalefont setfont 10 50 moveto (tiny) show showpage\n"},
      {"defines fonts",
       "%!PS\ntrue setglobal\n/Helvetica /Courier findfont definefont pop\n"
       "/Helvetica << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1] /Encoding 256 array "
       "/BuildChar { pop pop } >> definefont pop\nfalse setglobal\n"
       "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Invoice 9999) show showpage\n"},
  };
  for (const auto& h : hostile) {
    SCOPED_TRACE(h.name);
    auto first = Convert(JobLine(Document("hostile.ps", h.postScript), temp_.file("hostile.pdf")));
    ASSERT_TRUE(first) << reason_;
    const std::string out = temp_.file("next.pdf");
    auto next = Convert(JobLine(plain, out));
    ASSERT_TRUE(next) << reason_;
    EXPECT_EQ(next->outcome, Outcome::Converted) << next->Messages;
    EXPECT_EQ(ContentOf(out), expected);
  }
}

TEST_F(ResidentConverterTest, LoopsMemoryBombsAndErrorsEndAndTheNextJobConverts) {
  converter_.Setup.CpuSeconds = 3;
  converter_.Setup.AddressSpaceBytes = 200ull << 20;
  const std::string good = Document("good.ps", test::NumberedPagesPostScript(2));
  const struct {
    const char* name;
    std::string postScript;
    std::chrono::seconds timeout;
    int cpuSeconds;  // the memory bomb gets room to reach its own limit first on a loaded machine
    Outcome outcome;
    const char* message;
  } cases[] = {
      {"a loop at the CPU limit", "%!PS\n{ 1 pop } loop\n", std::chrono::seconds(60), 3, Outcome::CpuLimit, ""},
      {"a loop at the time limit", "%!PS\n{ 1 pop } loop\n", std::chrono::seconds(1), 3, Outcome::TimedOut, ""},
      {"a memory bomb", "%!PS\n/a 100000 array def 0 1 99999 { a exch 60000 string put } for\n",
       std::chrono::seconds(120), 60, Outcome::MemoryLimit, "VMerror"},
      {"a PostScript error", "%!PS\n72 72 moveto nosuchoperator\n", std::chrono::seconds(60), 3, Outcome::Failed,
       "Error: /undefined in nosuchoperator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without an address-space limit a memory bomb would take the machine's memory.
    if (c.outcome == Outcome::MemoryLimit && BuiltWithAddressSanitizer()) continue;
    converter_.Setup.CpuSeconds = c.cpuSeconds;
    const std::string failed = temp_.file("failed.pdf");
    auto reply = Convert(JobLine(Document("bad.ps", c.postScript), failed), c.timeout);
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, c.outcome) << OutcomeName(reply->outcome) << ": " << reply->Messages;
    EXPECT_NE(reply->Messages.find(c.message), std::string::npos) << reply->Messages;
    EXPECT_NE(reply->ExitCode, 0);
    EXPECT_FALSE(fs::exists(failed));

    const std::string out = temp_.file("after.pdf");
    auto next = Convert(JobLine(good, out));
    ASSERT_TRUE(next) << reason_;
    EXPECT_EQ(next->outcome, Outcome::Converted) << next->Messages;
    EXPECT_EQ(PageTexts(out), (std::vector<std::string>{"Page 1", "Page 2"}));
  }
}

// A converter that has done its jobs starts its successor, which takes over
// its socket once its own interpreter has started: the jobs meanwhile and
// after go on to a converter with an interpreter started, none to a new one
// that has yet to start.
TEST_F(ResidentConverterTest, EndsAfterItsNumberOfJobsAndANewOneTakesOver) {
  converter_.Setup.JobsPerStart = 2;
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(1));
  const auto serverPid = [&] {
    std::set<int> pids;
    const std::vector<ConverterProcess> all = ConverterProcessesOf(converter_.Setup.Folder);
    for (const ConverterProcess& p : all) pids.insert(p.pid);
    std::vector<int> servers;
    for (const ConverterProcess& p : all)
      if (!p.ended && !pids.count(p.parent)) servers.push_back(p.pid);
    return servers.size() == 1 ? servers[0] : 0;
  };
  int server = 0;
  for (int job = 1; job <= 5; ++job) {
    SCOPED_TRACE(job);
    auto reply = Convert(JobLine(input, temp_.file("out.pdf")));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted);
    EXPECT_EQ(PageTexts(temp_.file("out.pdf")), (std::vector<std::string>{"Page 1"}));
    if (job == 1) server = serverPid();
    if (job % 2 == 0) {
      const int before = server;
      ASSERT_TRUE(test::WaitUntil([&] { return (server = serverPid()) != 0 && server != before; },
                                  std::chrono::seconds(30)));
      EXPECT_NE(ConvertersOf(converter_.Setup.Folder)[0].find("--successor 1"), std::string::npos);
      // It took over the socket: no new one was made, the job starts none.
      EXPECT_TRUE(fs::exists(converter_.Setup.Folder + "/" + kSocketName));
      EXPECT_EQ(TemplatesOf(converter_.Setup.Folder).size(), 1u);
    }
  }
}

TEST_F(ResidentConverterTest, AnotherSetUpRestartsTheConverter) {
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(1));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("a.pdf")))) << reason_;
  converter_.Setup.CpuSeconds = 77;
  auto reply = Convert(JobLine(input, temp_.file("b.pdf")));
  ASSERT_TRUE(reply) << reason_;
  EXPECT_EQ(reply->outcome, Outcome::Converted);
  ASSERT_TRUE(AwaitConverters(converter_.Setup.Folder, 1)) << ::testing::PrintToString(ConvertersOf(converter_.Setup.Folder));
  EXPECT_NE(ConvertersOf(converter_.Setup.Folder)[0].find("--cpu-seconds 77 "), std::string::npos);
}

// A converter started once its installation's temporary folder has gone (a
// job ending as its folders are removed) ends at once and makes none of them
// again, where it would otherwise wait out its idle time.
TEST_F(ResidentConverterTest, AConverterWhoseTemporaryFolderIsGoneEndsAndMakesNothing) {
  const std::string gone = temp_.file("zorvtemp");
  ProcessRequest start;
  start.Arguments = {converter_.Program, "--folder", gone + "/.resident/port01", "--idle-exit", "60"};
  start.Timeout = std::chrono::seconds(20);
  const ProcessResult r = RunProcess(start);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ResidentConverterTest, WhatItCannotTakeIsLeftToAGhostscriptProcessWithTheReason) {
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(1));
  EXPECT_FALSE(Convert({"-sDEVICE=png16m", "-sOutputFile=" + temp_.file("p.png"), input}));
  EXPECT_NE(reason_.find("declined"), std::string::npos) << reason_;

  converter_.Setup.Folder = temp_.file("unstarted");
  converter_.Program = temp_.file("no-such-converter");
  EXPECT_FALSE(Convert(JobLine(input, temp_.file("x.pdf"))));
  EXPECT_NE(reason_.find("did not start"), std::string::npos) << reason_;
}

// A job that finds no converter does not wait for one: it is told to convert
// on its own, and the converter it then starts has an interpreter with its
// switches and a child forked ahead ready for the next job, which takes it.
TEST_F(ResidentConverterTest, AJobThatFindsNoneConvertsOnItsOwnAndLeavesOneReadyForTheNext) {
  converter_.StartForLater = true;
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  const auto startForNext = [&](const std::vector<std::string>& args) {
    ConversionRequest request;
    request.WorkingFolder = temp_.path();
    request.Arguments = args;
    return StartForNextJobs(converter_, request, reason_);
  };
  EXPECT_FALSE(Convert(JobLine(input, temp_.file("first.pdf"))));
  EXPECT_EQ(reason_, kStartedForLater);
  EXPECT_FALSE(fs::exists(temp_.file("first.pdf")));
  EXPECT_TRUE(ConvertersOf(converter_.Setup.Folder).empty());
  ASSERT_TRUE(startForNext(JobLine(input, temp_.file("first.pdf")))) << reason_;
  const int spare = AwaitSpare(converter_.Setup.Folder);
  ASSERT_GT(spare, 0);
  const std::vector<int> templates = TemplatesOf(converter_.Setup.Folder);
  ASSERT_EQ(templates.size(), 1u);
  auto reply = Convert(JobLine(input, temp_.file("next.pdf")));
  ASSERT_TRUE(reply) << reason_;
  EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
  EXPECT_EQ(PageTexts(temp_.file("next.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
  // The interpreter started for it took the job: no other was started.
  EXPECT_EQ(TemplatesOf(converter_.Setup.Folder), templates);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(spare)));

  // Arguments it would decline start a converter as well, with no interpreter.
  converter_.Setup.Folder = temp_.file("other");
  const std::vector<std::string> png = {"-sDEVICE=png16m", "-sOutputFile=" + temp_.file("p.png"), input};
  EXPECT_FALSE(Convert(png));
  EXPECT_EQ(reason_, kStartedForLater);
  ASSERT_TRUE(startForNext(png)) << reason_;
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(converter_.Setup.Folder + "/" + kSocketName); },
                              std::chrono::seconds(30)));
  EXPECT_EQ(ConvertersOf(converter_.Setup.Folder).size(), 1u);
  EXPECT_TRUE(TemplatesOf(converter_.Setup.Folder).empty());
  std::error_code ec;
  fs::remove_all(converter_.Setup.Folder, ec);
  EXPECT_TRUE(AwaitConverters(converter_.Setup.Folder, 0));
  converter_.Setup.Folder = temp_.file("converter");
}

TEST_F(ResidentConverterTest, AnInterpreterStartedAheadDatesTheDocumentAtItsJob) {
  converter_.Setup.Environment = {"TZ=UTC"};
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(1));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("first.pdf")))) << reason_;
  // The next worker is started now; its job comes later.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("dated.pdf")))) << reason_;
  std::istringstream info(ProgramOutput({"pdfinfo", "-isodates", temp_.file("dated.pdf")}));
  std::string created;
  for (std::string line; std::getline(info, line);)
    if (line.rfind("CreationDate:", 0) == 0) created = line.substr(line.find_first_not_of(' ', 13));
  std::tm tm{};
  ASSERT_TRUE(::strptime(created.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) << created;
  EXPECT_GE(::timegm(&tm), before - 1) << created;
}

TEST_F(ResidentConverterTest, JobsInARowFromOneInterpreterEachWriteOnlyTheirOwnPages) {
  // Uncompressed pages show each job's text in its file's bytes; what else
  // of an earlier job could reach a file (its fonts, say) shows in the size
  // of a document converted a second time.
  auto line = [&](const std::string& input, const std::string& output) {
    std::vector<std::string> args = JobLine(input, output);
    args.insert(args.begin() + 1, "-dCompressPages=false");
    return args;
  };
  const struct {
    std::string word, font;
  } documents[] = {{"Alphamarker", "Helvetica"}, {"Bravomarker", "Times-Roman"}, {"Charliemarker", "Courier"}};
  std::map<std::string, std::uintmax_t> firstSize;
  for (int round = 0; round < 2; ++round) {
    for (const auto& d : documents) {
      SCOPED_TRACE(d.word + " in round " + std::to_string(round));
      const std::string input = Document(d.word + ".ps", "%!PS\n/" + d.font + " findfont 20 scalefont setfont 72 700 moveto (" +
                                                             d.word + " one) show showpage 72 700 moveto (" + d.word +
                                                             " two) show showpage\n");
      const std::string output = temp_.file(d.word + ".pdf");
      auto reply = Convert(line(input, output));
      ASSERT_TRUE(reply) << reason_;
      ASSERT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
      EXPECT_EQ(PageTexts(output), (std::vector<std::string>{d.word + " one", d.word + " two"}));
      const std::string bytes = test::ReadFile(output);
      for (const auto& other : documents)
        EXPECT_EQ(bytes.find(other.word) != std::string::npos, other.word == d.word) << other.word;
      if (round == 0) {
        firstSize[d.word] = bytes.size();
      } else {
        EXPECT_EQ(bytes.size(), firstSize[d.word]);
      }
    }
  }
  EXPECT_EQ(TemplatesOf(converter_.Setup.Folder).size(), 1u);
}

TEST_F(ResidentConverterTest, ADocumentThatNamesAnotherOutputFileWritesNothingThereNorForTheNextJob) {
  const std::string stray = temp_.file("stray.pdf");
  const std::string hostile =
      Document("hostile.ps", "%!PS\n<< /OutputFile " + PostScriptString(stray) +
                                 " >> setpagedevice\n/Helvetica findfont 20 scalefont setfont 72 700 moveto "
                                 "(Hostile page) show showpage\n");
  const std::string plain = Document("plain.ps", test::NumberedPagesPostScript(2));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Convert(JobLine(hostile, temp_.file("hostile.pdf")))) << reason_;
    auto next = Convert(JobLine(plain, temp_.file("next.pdf")));
    ASSERT_TRUE(next) << reason_;
    EXPECT_EQ(next->outcome, Outcome::Converted) << next->Messages;
    EXPECT_EQ(PageTexts(temp_.file("next.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
    EXPECT_FALSE(fs::exists(stray));
  }
}

TEST_F(ResidentConverterTest, AKilledInterpreterIsReplacedAndTheNextJobConverts) {
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("first.pdf")))) << reason_;
  const int killed = AwaitTemplateOtherThan(converter_.Setup.Folder, 0);
  ASSERT_GT(killed, 0);
  KillThenConvertTheNextJob(killed, input);
  if (HasFatalFailure()) return;
  EXPECT_GT(AwaitTemplateOtherThan(converter_.Setup.Folder, killed), 0);
}

TEST_F(ResidentConverterTest, AnInterpreterIsReplacedAfterItsNumberOfJobs) {
  converter_.Setup.JobsPerTemplate = 2;
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(1));
  int current = 0;
  for (int job = 1; job <= 5; ++job) {
    SCOPED_TRACE(job);
    auto reply = Convert(JobLine(input, temp_.file("out.pdf")));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    if (job % 2 == 1) {
      // One job of its two done: the interpreter that took it stays.
      const std::vector<int> templates = TemplatesOf(converter_.Setup.Folder);
      ASSERT_EQ(templates.size(), 1u);
      if (current != 0) {
        EXPECT_EQ(templates[0], current);
      }
      current = templates[0];
    } else {
      // Its second: a new one is started for the next job.
      current = AwaitTemplateOtherThan(converter_.Setup.Folder, current);
      ASSERT_GT(current, 0);
    }
    // Either way a child forked ahead waits for the next job, in the one
    // folder readied for it: those of the children of replaced interpreters went.
    EXPECT_GT(AwaitSpare(converter_.Setup.Folder), 0);
    EXPECT_EQ(JobFoldersOf(converter_.Setup.Folder), 1);
  }
}

// A job has its answer before the child that converted it has ended; the
// child is waited for then, and ended children never pile up: neither those
// that answered nor those forked ahead for interpreters that were replaced.
TEST_F(ResidentConverterTest, ChildrenThatAnsweredAreWaitedFor) {
  converter_.Setup.JobsPerTemplate = 2;
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  for (int job = 1; job <= 5; ++job) {
    SCOPED_TRACE(job);
    auto reply = Convert(JobLine(input, temp_.file("out.pdf")));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(PageTexts(temp_.file("out.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
    EXPECT_LE(UnreapedChildrenOf(converter_.Setup.Folder), 1);
    EXPECT_LE(SparesOf(converter_.Setup.Folder).size(), 1u);
  }
  EXPECT_EQ(AwaitUnreapedChildren(converter_.Setup.Folder), 0);
}

// The KiB of huge pages `pid` holds.
long HugePagesKiB(int pid) {
  std::istringstream rollup(test::ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("AnonHugePages:", 0) == 0) return std::atol(line.c_str() + 14);
  return 0;
}

// The KiB of its own that `pid` has written (copied from its parent or
// written afresh), once it waits in poll.
long WrittenKiBWhenWaiting(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (!test::WaitUntil([&] { return test::ReadFile(proc + "/wchan").find("poll") != std::string::npos; },
                       std::chrono::seconds(5)))
    return -1;
  std::istringstream rollup(test::ReadFile(proc + "/smaps_rollup"));
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("Private_Dirty:", 0) == 0) return std::atol(line.c_str() + 14);
  return -1;
}

// A child forked ahead copies the template's pages that the jobs of the
// children before it copied, while it waits: the first, forked after a job
// that no child forked ahead ran, copies none; one forked after children
// forked ahead have run theirs copies them, and still holds no huge page.
TEST_F(ResidentConverterTest, AChildForkedAheadCopiesWhatTheJobsBeforeItCopiedOfTheInterpreter) {
  if (BuiltWithAddressSanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap of glibc's to copy";
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("first.pdf")))) << reason_;
  const int first = AwaitSpare(converter_.Setup.Folder);
  ASSERT_GT(first, 0);
  const long firstKiB = WrittenKiBWhenWaiting(first);
  ASSERT_GT(firstKiB, 0);
  for (int job = 2; job <= 4; ++job) {
    auto reply = Convert(JobLine(input, temp_.file("out.pdf")));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
  }
  EXPECT_EQ(PageTexts(temp_.file("out.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
  const int later = AwaitSpare(converter_.Setup.Folder);
  ASSERT_GT(later, 0);
  // A two-page job copies some 100 pages of the interpreter's.
  EXPECT_GE(WrittenKiBWhenWaiting(later), firstKiB + 64);
  EXPECT_EQ(HugePagesKiB(later), 0);
}

// The child forked ahead for the next job takes it; one that was killed
// while it waited is waited for, and a child forked then takes the job.
TEST_F(ResidentConverterTest, TheChildForkedAheadTakesTheNextJobOrIsReplaced) {
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("first.pdf")))) << reason_;
  const int spare = AwaitSpare(converter_.Setup.Folder);
  ASSERT_GT(spare, 0);
  // Readied, it waits for its job's message holding no huge page: its heap
  // is set to take them, but nothing is taken before the job comes.
  const std::string wchan = "/proc/" + std::to_string(spare) + "/wchan";
  EXPECT_TRUE(test::WaitUntil([&] { return test::ReadFile(wchan).find("poll") != std::string::npos; },
                              std::chrono::seconds(5)))
      << test::ReadFile(wchan);
  EXPECT_EQ(HugePagesKiB(spare), 0);
  std::optional<ConversionReply> taken;
  std::thread job([&] { taken = Convert(JobLine(input, temp_.file("taken.pdf"))); });
  // While it runs the job the child that was forked ahead is the job's, and
  // another waits for the job after.
  bool busy = false;
  for (int i = 0; i < 200 && !busy; ++i) {
    busy = test::ReadFile("/proc/" + std::to_string(spare) + "/comm") == "zorvconv-busy\n";
    if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  job.join();
  ASSERT_TRUE(taken) << reason_;
  EXPECT_EQ(taken->outcome, Outcome::Converted) << taken->Messages;
  EXPECT_EQ(PageTexts(temp_.file("taken.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
  EXPECT_TRUE(busy);

  const int killed = AwaitSpare(converter_.Setup.Folder);
  ASSERT_GT(killed, 0);
  EXPECT_NE(killed, spare);
  KillThenConvertTheNextJob(killed, input);
  if (HasFatalFailure()) return;
  EXPECT_EQ(AwaitUnreapedChildren(converter_.Setup.Folder), 0);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(killed)));
}

// The KiB of Ghostscript's library that `pid` has mapped from the file in
// its read-only mappings (code, tables; not the relocated tables, which are
// its own copies).
long GhostscriptLibraryKiB(int pid) {
  std::istringstream smaps(test::ReadFile("/proc/" + std::to_string(pid) + "/smaps"));
  long kib = 0;
  bool counted = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start = 0, end = 0;
    char dash = 0, perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx%c%lx %4s", &start, &dash, &end, perms) == 4 && dash == '-')
      counted = perms[1] == '-' && line.find("/libgs.so") != std::string::npos;
    else if (counted && line.rfind("Rss:", 0) == 0)
      kib += std::atol(line.c_str() + 4);
    else if (counted && line.rfind("Anonymous:", 0) == 0)
      kib -= std::atol(line.c_str() + 10);
  }
  return kib;
}

// Loading Ghostscript mapped megabytes of its library into the server, and
// starting the interpreter more into the template, which neither touches
// again: between jobs both have let go of them, and jobs still convert.
TEST_F(ResidentConverterTest, BetweenJobsTheServerAndItsInterpreterHoldNoneOfGhostscriptsStartUp) {
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  ASSERT_TRUE(Convert(JobLine(input, temp_.file("first.pdf")))) << reason_;
  ASSERT_GT(AwaitSpare(converter_.Setup.Folder), 0);
  const std::vector<int> templates = TemplatesOf(converter_.Setup.Folder);
  ASSERT_EQ(templates.size(), 1u);
  int server = 0;
  for (const ConverterProcess& p : ConverterProcessesOf(converter_.Setup.Folder))
    if (p.pid == templates[0]) server = p.parent;
  ASSERT_GT(server, 0);
  // Loaded and started, each held 500 KiB to 3 MiB of it.
  constexpr long kLeftAtMost = 128;
  EXPECT_TRUE(test::WaitUntil(
      [&] { return GhostscriptLibraryKiB(server) <= kLeftAtMost && GhostscriptLibraryKiB(templates[0]) <= kLeftAtMost; },
      std::chrono::seconds(5)))
      << "server " << GhostscriptLibraryKiB(server) << " KiB, template " << GhostscriptLibraryKiB(templates[0]) << " KiB";
  for (const char* output : {"second.pdf", "third.pdf"}) {
    auto reply = Convert(JobLine(input, temp_.file(output)));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(PageTexts(temp_.file(output)), (std::vector<std::string>{"Page 1", "Page 2"}));
  }
}

// With the tuning switch off (in the converter's environment) each job's
// child is forked when the job comes: none waits between jobs.
TEST_F(ResidentConverterTest, WithTuningOffNoChildIsForkedAhead) {
  converter_.Setup.Environment.push_back("ZORV_TUNING=off");
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  for (const char* output : {"first.pdf", "second.pdf"}) {
    auto reply = Convert(JobLine(input, temp_.file(output)));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(PageTexts(temp_.file(output)), (std::vector<std::string>{"Page 1", "Page 2"}));
  }
  // Switched on, a child waits within this bound (the case above).
  EXPECT_EQ(AwaitSpare(converter_.Setup.Folder), 0);
  EXPECT_EQ(TemplatesOf(converter_.Setup.Folder).size(), 1u);
}

TEST_F(ResidentConverterTest, AFolderWithPostScriptCharactersInItsNameConverts) {
  converter_.Setup.Folder = temp_.file("conv (a\\b) ) %x");
  const std::string input = Document("in.ps", test::NumberedPagesPostScript(2));
  for (const char* name : {"first.pdf", "second.pdf"}) {
    auto reply = Convert(JobLine(input, temp_.file(name)));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->outcome, Outcome::Converted) << reply->Messages;
    EXPECT_EQ(PageTexts(temp_.file(name)), (std::vector<std::string>{"Page 1", "Page 2"}));
  }
}

TEST_F(ResidentConverterTest, NoTemporaryFileOutlivesItsJob) {
  const struct {
    const char* name;
    std::string postScript;
    std::chrono::seconds timeout;
  } cases[] = {
      {"converted", test::NumberedPagesPostScript(3), std::chrono::seconds(60)},
      {"an error", "%!PS\n72 72 moveto (half a page) show nosuchoperator\n", std::chrono::seconds(60)},
      {"stopped at its time limit", "%!PS\n72 72 moveto (a page) show showpage { 1 pop } loop\n",
       std::chrono::seconds(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Convert(JobLine(Document("in.ps", c.postScript), temp_.file("out.pdf")), c.timeout)) << reason_;
    // (An interpreter started for the next job has its own folder until it
    // has started; the child forked ahead for the next job readies the
    // folder that job gets, where at most its output is open.)
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(converter_.Setup.Folder)) {
      const std::string name = fs::relative(entry.path(), converter_.Setup.Folder).string();
      const bool nextJobs = name.rfind("job-", 0) == 0 &&
                            (name.find('/') == std::string::npos || name.substr(name.find('/')) == "/output.pdf");
      if (name.rfind("template-", 0) != 0 && !nextJobs) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"server.lock", "socket"}));
    EXPECT_LE(JobFoldersOf(converter_.Setup.Folder), 1);
  }
}

TEST_F(ResidentConverterTest, DocumentsThatEndUnusuallyGiveWhatAGhostscriptProcessGives) {
  const std::string page = "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Written page) show showpage\n";
  const struct {
    const char* name;
    std::string postScript;
  } cases[] = {
      {"marks after the last page", "%!PS\n" + page + "72 600 moveto (never shown) show\n"},
      {"quits", "%!PS\n" + page + "quit\n" + page},
      {"leaves pdfwrite for the null device", "%!PS\n" + page + "nulldevice\n"},
      {"no page at all", "%!PS\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Document("unusual.ps", c.postScript);
    const std::string byProcess = temp_.file("process.pdf"), byResident = temp_.file("resident.pdf");
    fs::remove(byProcess);
    fs::remove(byResident);
    const int exitCode = RunGhostscriptProcess(JobLine(input, byProcess));
    auto reply = Convert(JobLine(input, byResident));
    ASSERT_TRUE(reply) << reason_;
    EXPECT_EQ(reply->ExitCode, exitCode) << reply->Messages;
    EXPECT_EQ(reply->outcome == Outcome::Converted, exitCode == 0) << reply->Messages;
    if (exitCode == 0) {
      EXPECT_EQ(ContentOf(byResident), ContentOf(byProcess));
    }
  }
}

}  // namespace
}  // namespace zorv::gsresident
