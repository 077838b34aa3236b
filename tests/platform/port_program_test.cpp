/*
 * Checks how a CUPS job is turned into the variables a job process reads. A CupsJobRequest goes
 * through JobEnvironment, which draws on the option parser, the printer name and the route option;
 * PortVariableEntries then writes the result as name=value entries and ReadPortVariables takes it
 * back from the environment. The parser is held against libcups at run time instead of against
 * stored results. The handover test sets variables in the test process itself, so they must be
 * unset again before a later read can expect none.
 */
#include "platform/portmonitor/port_program.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace zorv {
namespace {

// A slot is read from the queue name's ending, and 11 is already out of range. Without a device
// URI the printer name is the queue name minus its Thread04 ending; once a URI is set it takes
// precedence, with %20 decoded to a blank.
TEST(PortProgram, PortQueuesAndNames) {
  EXPECT_EQ(PortSlotOfQueue("ScrivaneZORVThread07"), 7);
  EXPECT_EQ(PortSlotOfQueue("ScrivaneZORVThread10"), 10);
  EXPECT_FALSE(PortSlotOfQueue("ScrivaneZORVThread11"));
  EXPECT_FALSE(PortSlotOfQueue("ScrivaneZORV"));
  EXPECT_EQ(PortName("ScrivaneZORV", 3), "ScrivaneZORVThread03");
  CupsJobRequest r;
  r.Queue = "ScrivaneZORVThread04";
  EXPECT_EQ(PrinterNameOf(r), "ScrivaneZORV");
  r.DeviceUri = "zorv:/Invoices%20Printer";
  EXPECT_EQ(PrinterNameOf(r), "Invoices Printer");
}

// The options as libcups itself reads them.
std::map<std::string, std::string> CupsParsed(const std::string& text) {
  // cupsParseOptions allocates the array, so names and values are copied into the map before
  // cupsFreeOptions releases it with the same count. A null value is stored as an empty string,
  // since building a std::string from null is undefined.
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(text.c_str(), 0, &parsed);
  std::map<std::string, std::string> out;
  for (int i = 0; i < count; ++i) out[parsed[i].name] = parsed[i].value ? parsed[i].value : "";
  cupsFreeOptions(count, parsed);
  return out;
}

// The port program reads a job's options without libcups, and reads them
// as libcups does: what cupsd hands a backend, and the odd corners of the
// syntax.
TEST(PortProgram, JobOptionsReadAsLibcupsReadsThem) {
  const char* const cases[] = {
      "",
      "   ",
      ("job-uuid=urn:uuid:4f7e job-originating-host-name=localhost time-at-creation=1700000000 "
       "time-at-processing=1700000001 document-name-supplied=Q3\\ report.pdf"),
      "landscape",
      "nocollate Collate",
      "no",
      "n",
      "copies=2 Copies=3 COPIES=4",
      "media=A4,tray1 sides=two-sided-long-edge",
      "job-name='Invoice 7 (draft)' x=\"a \\\"b\\\" c\"",
      "a='unclosed value",
      "a=x,'y z' b",
      "a='y z',x",
      "a = b",
      "a =b c= d",
      "a=\\ b",
      "tab\tsep=1\nnl=2",
      "c={media-size={x-dimension=21000 y-dimension=29700} media-type='a b'}",
      "c={a={b} d",
      "c={x\\}y} z=1",
      "{a=1 b={c=2}}",
      "{a=1 b=2",
      "  {a=1} c=3",
      "{a=1} ",
      "{a=1}}",
      "{a=1 b={c}",
      "{}",
      "{",
      " a=1",
      " {a=1}",
      "=value",
      "a==b",
      "zorv-route=host%2C1,joe,07,%2Fq%2Fin,Invoice%207,ACME",
      "utf8=Ä€ nosuch=1",
  };
  for (const char* text : cases) EXPECT_EQ(ParseJobOptions(text), CupsParsed(text)) << "[" << text << "]";
  // And short strings of the syntax's own characters, drawn alike every run.
  const std::string alphabet = "abnoNO=='\"\\{},, \t";
  // Unsigned, so the multiplication wraps modulo 2^32 by definition and the sequence is the same
  // on each run. The upper 16 bits are used because the low bits of such a generator repeat
  // quickly. From seed 48 the first step gives 1429136553, shifted 21806, so the first string has
  // 21806 % 16 = 14 characters.
  unsigned seed = 48;
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    // The length, 0 to 15, is drawn once; each character then takes a further draw. '=' and ','
    // stand twice in the alphabet and so come up twice as often as the others.
    for (int length = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 16; length > 0; --length)
      text += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % alphabet.size()];
    // ASSERT ends the test at the first difference and prints the text, where the fixed list above
    // reports each failing case.
    ASSERT_EQ(ParseJobOptions(text), CupsParsed(text)) << "[" << text << "]";
  }
}

// The fields carry a comma, blanks and non-ASCII bytes, so the round trip holds only if the
// encoding escapes the separator. Two fields are refused for their number, %G1 for a digit that is
// not hexadecimal. In the document name a byte FE precedes each field and one more closes the
// list: six fields, seven FE bytes, with empty fields kept.
TEST(PortProgram, RouteOptionRoundTripAndRejects) {
  std::vector<std::string> fields{"host,1", "joe", "07", "/q/in", "Invoice 7 (€)", "ACME"};
  auto decoded = DecodeRouteOption(EncodeRouteOption(fields));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, fields);
  EXPECT_FALSE(DecodeRouteOption("a,b"));
  EXPECT_FALSE(DecodeRouteOption("a,b,c,d,e,%G1"));
  EXPECT_EQ(RoutedDocumentNameOf({"h", "u", "", "", "t", ""}), "\xFEh\xFEu\xFE\xFE\xFEt\xFE\xFE");
}

TEST(PortProgram, EnvironmentFromTheCupsJob) {
  CupsJobRequest r;
  r.JobId = "17";
  r.User = "alice";
  r.Title = "Q3 report";
  r.Copies = 3;
  r.Queue = "ScrivaneZORVThread02";
  r.PrinterInfo = "02 DE [ACME]";
  r.PrinterLocation = "2nd floor";
  r.Options = "media=iso_a4_210x297mm media-source=tray-2 orientation-requested=4 job-originating-host-name=pc17";
  // The last argument is the account whose jobs may carry routing; alice is not that account, so
  // the title becomes the document name. The machine comes from job-originating-host-name, and the
  // printer from the queue name, as no device URI is set.
  PortVariables v = JobEnvironment(r, "ScrivaneZORVThread02", "zorvlpd");
  EXPECT_EQ(v.User, "alice");
  EXPECT_EQ(v.Port, "ScrivaneZORVThread02");
  EXPECT_EQ(v.DocumentName, "Q3 report");
  EXPECT_EQ(v.JobId, "17");
  EXPECT_EQ(v.Machine, "pc17");
  EXPECT_EQ(v.Printer, "ScrivaneZORV");
  EXPECT_EQ(v.Copies, "3");
  EXPECT_EQ(v.Media, "iso_a4_210x297mm");
  EXPECT_EQ(v.MediaSource, "tray-2");
  EXPECT_EQ(v.Orientation, "4");
  EXPECT_EQ(v.PrinterInfo, "02 DE [ACME]");
  EXPECT_EQ(v.PrinterLocation, "2nd floor");
}

// Routing takes effect when the route option is present and the job's user is the LPD account. The
// same option sent by another user is ignored and the plain title stays. An empty account name
// switches routing off, even for zorvlpd.
TEST(PortProgram, RoutingOnlyFromTheLpdAccount) {
  CupsJobRequest r;
  r.Title = "plain";
  r.Options = std::string(kRouteOption) + "=" + EncodeRouteOption({"h", "kim", "03", "", "Statement", ""});
  r.User = "mallory";
  EXPECT_EQ(JobEnvironment(r, "P01", "zorvlpd").DocumentName, "plain");
  EXPECT_FALSE(JobEnvironment(r, "P01", "zorvlpd").Routed);
  r.User = "zorvlpd";
  // The literal is split before 03 because a hex escape takes in all hex digits that follow it.
  EXPECT_EQ(JobEnvironment(r, "P01", "zorvlpd").DocumentName, "\xFEh\xFEkim\xFE" "03\xFE\xFEStatement\xFE\xFE");
  EXPECT_TRUE(JobEnvironment(r, "P01", "zorvlpd").Routed);
  EXPECT_EQ(JobEnvironment(r, "P01", "").DocumentName, "plain");  // no LPD account configured
  EXPECT_FALSE(JobEnvironment(r, "P01", "").Routed);
  // A title that looks routed is still only a title.
  r.User = "mallory";
  // These are the two-byte UTF-8 forms of U+00FE, not the raw FE separator; the title must come
  // through byte for byte and leave Routed false.
  r.Title = "\xC3\xBEpc\xC3\xBEvictim\xC3\xBE" "01 EN\xC3\xBE\xC3\xBEt\xC3\xBE" "999\xC3\xBE";
  r.Options.clear();
  EXPECT_EQ(JobEnvironment(r, "P01", "zorvlpd").DocumentName, r.Title);
  EXPECT_FALSE(JobEnvironment(r, "P01", "zorvlpd").Routed);
}

// What the port program writes is what the job process reads, and nothing
// else of the environment leaks into it.
TEST(PortHandover, TheJobProcessReadsWhatThePortProgramWrites) {
  CupsJobRequest r;
  r.JobId = "9";
  r.User = "kim";
  r.Title = "Tab\tand = sign";
  r.Options = "media-source=tray-1 job-originating-host-name=pc9";
  r.PrinterInfo = "";  // an empty comment is still the port program's
  const PortVariables written = JobEnvironment(r, "ZORVThread04", "");
  std::vector<std::string> entries = PortVariableEntries(written);
  ASSERT_FALSE(entries.empty());
  std::vector<std::string> names;
  for (const std::string& e : entries) {
    // Split at the first '=', since the value may hold more of them, as this title does.
    const std::size_t eq = e.find('=');
    names.push_back(e.substr(0, eq));
    ASSERT_EQ(setenv(names.back().c_str(), e.substr(eq + 1).c_str(), 1), 0);
  }
  // Read before the loop below unsets the names; afterwards the same call must find no copies
  // value.
  const PortVariables read = ReadPortVariables();
  for (const std::string& n : names) unsetenv(n.c_str());
  EXPECT_EQ(read.User, written.User);
  EXPECT_EQ(read.Port, written.Port);
  EXPECT_EQ(read.DocumentName, "Tab\tand = sign");
  EXPECT_EQ(read.JobId, written.JobId);
  EXPECT_EQ(read.Machine, "pc9");
  EXPECT_EQ(read.Printer, written.Printer);
  EXPECT_EQ(read.SessionId, written.SessionId);
  EXPECT_EQ(read.Copies, written.Copies);
  EXPECT_EQ(read.Media, written.Media);
  EXPECT_EQ(read.MediaSource, "tray-1");
  EXPECT_EQ(read.Orientation, written.Orientation);
  // Present but empty is distinct from not set, so the empty comment must survive the trip as an
  // optional holding "".
  EXPECT_EQ(read.PrinterInfo, std::optional<std::string>(""));
  EXPECT_EQ(read.PrinterLocation, written.PrinterLocation);
  EXPECT_FALSE(read.Routed);
  // Started by anything else, the job has no spooler record.
  EXPECT_FALSE(ReadPortVariables().Copies);

  // The LPD server's routing reaches the job process as such.
  r.User = "zorvlpd";
  r.Options = std::string(kRouteOption) + "=" + EncodeRouteOption({"h", "kim", "03", "", "Statement", ""});
  // Start a new list, so that the cleanup below matches the entries of this second job.
  names.clear();
  for (const std::string& e : PortVariableEntries(JobEnvironment(r, "ZORVThread04", "zorvlpd"))) {
    const std::size_t eq = e.find('=');
    names.push_back(e.substr(0, eq));
    ASSERT_EQ(setenv(names.back().c_str(), e.substr(eq + 1).c_str(), 1), 0);
  }
  EXPECT_TRUE(ReadPortVariables().Routed);
  for (const std::string& n : names) unsetenv(n.c_str());
  EXPECT_FALSE(ReadPortVariables().Routed);
}

// Blanks, ':', '*', '?' and '/' are dropped, so different port names can share one folder. A name
// left as ".." becomes "_", which keeps it from meaning the parent folder, while "../x" merely
// loses its slash. 254 characters pass unchanged; 255 give an empty name.
TEST(PortHandover, PortFolderNames) {
  struct Case {
    std::string Port, Folder;
  } cases[] = {
      {"ZORVThread01", "ZORVThread01"},
      {"ZO RVThread01", "ZORVThread01"},  // the blank goes: one folder for both
      {"Z:O*R?VThread01", "ZORVThread01"},
      {"..", "_"},
      {"../x", "..x"},
      {"", ""},
      {"  ", ""},
      {std::string(254, 'p'), std::string(254, 'p')},
      {std::string(255, 'p'), ""},  // read as empty by the job process
  };
  for (const auto& c : cases) EXPECT_EQ(PortFolderName(c.Port), c.Folder) << c.Port;
}

}  // namespace
}  // namespace zorv
