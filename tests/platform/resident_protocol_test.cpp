// The resident converter's messages and how it splits a Ghostscript argument
// vector into start-up switches, output and steps.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "common/files/file_lock.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_setup.h"

namespace zorv::gsresident {
namespace {

using Args = std::vector<std::string>;

// Encodes a value, decodes the result and compares it field by field, for requests first and then
// for replies. The values are picked to upset an encoding that relies on separators or
// terminators, such as line breaks, spaces, empty strings and a zero byte.
TEST(ResidentMessages, RequestsAndRepliesSurviveTheirEncoding) {
  ConversionRequest request;
  request.Setup = "--folder\n/x\n";
  request.WorkingFolder = "/tmp/port folder";
  request.Timeout = std::chrono::seconds(42);
  // The explicit length of 4 keeps the bytes a, zero, b and 0xff together; built from the bare
  // literal, the string would stop at the zero byte and hold only "a". The empty argument must
  // keep its place between its neighbours.
  request.Arguments = {"-q", "", std::string("a\0b\xff", 4), "-f", "/tmp/in put.ps"};
  // An empty list and a list ending in an empty string have to stay distinct, so the number of
  // options must survive as well as their text.
  for (const std::vector<std::string>& textOptions : {Args{}, Args{"-xml", "-enc", "UTF-8", "-c", ""}}) {
    request.TextOptions = textOptions;
    auto back = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Setup, request.Setup);
    EXPECT_EQ(back->WorkingFolder, request.WorkingFolder);
    EXPECT_EQ(back->Timeout, request.Timeout);
    EXPECT_EQ(back->Arguments, request.Arguments);
    EXPECT_EQ(back->TextOptions, request.TextOptions);
  }

  // Every outcome here travels with exit code -1, so the sign has to survive too. TextPages is
  // left unset and must come back unset, not as an empty list.
  for (Outcome o : {Outcome::Converted, Outcome::Failed, Outcome::TimedOut, Outcome::CpuLimit, Outcome::MemoryLimit,
                    Outcome::Declined, Outcome::Restart}) {
    ConversionReply reply;
    reply.outcome = o;
    reply.ExitCode = -1;
    reply.Messages = "Error: /undefined in foo\n";
    auto r = DecodeReply(EncodeReply(reply));
    ASSERT_TRUE(r) << OutcomeName(o);
    EXPECT_EQ(r->outcome, o);
    EXPECT_EQ(r->ExitCode, -1);
    EXPECT_EQ(r->Messages, reply.Messages);
    EXPECT_FALSE(r->TextPages);
  }
  // Text read beside the conversion, an empty page's piece included.
  ConversionReply converted;
  converted.outcome = Outcome::Converted;
  converted.ExitCode = 0;
  // With the unset case above, this covers three states: no text at all, a list whose second page
  // is empty, and a list with no pages. The comparison of TextPages would fail if the last were
  // decoded as unset.
  for (const Args& pages : {Args{"PAGE:1\r\n", ""}, Args{}}) {
    converted.TextPages = pages;
    auto r = DecodeReply(EncodeReply(converted));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->TextPages, converted.TextPages);
  }
}

TEST(ResidentMessages, MalformedBodiesAreRefused) {
  const std::string request = EncodeRequest(ConversionRequest{});
  EXPECT_FALSE(DecodeRequest(request.substr(0, request.size() - 1)));  // a field cut short
  EXPECT_FALSE(DecodeRequest(EncodeReply(ConversionReply{})));         // a reply is no request
  // The fourth field is the time limit in seconds. The same five-field shape with 31536000 is
  // accepted below, so it is the negative number that is refused here.
  EXPECT_FALSE(DecodeRequest(EncodeFields({"convert/1", "", "", "-5", ""})));
  EXPECT_FALSE(DecodeRequest(EncodeFields({"convert/1", "", "", "5"})));           // no text options
  EXPECT_FALSE(DecodeRequest(EncodeFields({"convert/1", "", "", "5", "-q"})));     // nor fields in them
  EXPECT_FALSE(DecodeReply(EncodeFields({"result/1", "converted", "0", "", "x"})));  // neither text nor nothing
  // A time limit no deadline on the converter's clock can hold; a year still can.
  EXPECT_FALSE(DecodeRequest(EncodeFields({"convert/1", "", "", "99999999999999", ""})));
  // 31536000 is 365 days of 86400 seconds. Accepting it shows that the refusals of the same shape
  // come from the time value and not from the layout.
  EXPECT_TRUE(DecodeRequest(EncodeFields({"convert/1", "", "", "31536000", ""})));
  EXPECT_FALSE(DecodeReply(EncodeFields({"result/1", "exploded", "0", ""})));
  EXPECT_FALSE(DecodeReply(EncodeFields({"result/1", "converted", "zero", ""})));
  // The literal is split because \x takes as many hex digits as follow, and would swallow "abc".
  // The result is 7 bytes: a four-byte length, 9 when read with the high byte first, and then only
  // three bytes of content.
  EXPECT_FALSE(DecodeFields(std::string("\0\0\0\x09" "abc", 7)));
}

// The template tells a job's message from the others without copying its
// fields: it must find what DecodeFields finds, and refuse what it refuses.
TEST(ResidentMessages, AGlanceAtTheFieldsAgreesWithTheirDecoding) {
  const std::string whole = EncodeFields({"job", "/tmp/job-1", "file", "in.ps"});
  // A single empty field and no fields at all both give an empty first field, so only the count
  // tells them apart. The last three bodies are broken: one byte short, two bytes in total, and a
  // length larger than what follows.
  const std::string bodies[] = {whole,
                                EncodeFields({"prepare", "/tmp/job-1"}),
                                EncodeFields({""}),
                                EncodeFields({}),
                                whole.substr(0, whole.size() - 1),
                                whole.substr(0, 2),
                                std::string("\0\0\0\x09" "abc", 7)};
  for (const std::string& body : bodies) {
    const auto decoded = DecodeFields(body);
    const auto glance = GlanceAtFields(body);
    // This has to be an ASSERT: once both are known to agree, checking decoded alone is enough
    // before either is dereferenced below.
    ASSERT_EQ(glance.has_value(), decoded.has_value()) << body.size();
    if (!decoded) continue;
    EXPECT_EQ(glance->count, decoded->size());
    // Calling front() on an empty vector is undefined, hence the test for it; for a body without
    // fields the glance must report an empty first field.
    EXPECT_EQ(glance->first, decoded->empty() ? std::string() : decoded->front());
  }
}

TEST(ResidentMessages, WholeMessagesCrossASocketAndAClosedPeerEndsTheWait) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd a(pair[0]), b(pair[1]);
  const std::string big(300000, 'x');  // more than one socket buffer
  const auto soon = Clock::now() + std::chrono::seconds(5);
  std::string got;
  // The receiver runs in its own thread because the message exceeds the socket buffer: with nobody
  // reading, the send could not finish. A failed receive leaves "none", which cannot equal the big
  // string.
  std::thread reader([&] { got = ReceiveMessage(b.get(), soon).value_or("none"); });
  EXPECT_TRUE(SendMessage(a.get(), big, soon));
  // The join must come before got is read, since the other thread writes it.
  reader.join();
  EXPECT_EQ(got, big);
  // Giving up the sending end closes it, so the receiver meets the end of the stream instead of a
  // message.
  a = UniqueFd();
  EXPECT_FALSE(ReceiveMessage(b.get(), soon));
}

// Between the converter's processes messages also cross pipes; and one
// received into a kept room that fits it takes none of its own.
TEST(ResidentMessages, MessagesCrossAPipeIntoAKeptRoom) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd in(ends[0]), out(ends[1]);
  const auto soon = Clock::now() + std::chrono::seconds(5);
  std::string room;
  // 1 << 20 is 1048576 bytes, more than the 300000 of the largest body, so no body needs a larger
  // buffer. An unchanged data() pointer then shows that the room was reused.
  room.reserve(1 << 20);
  const char* const kept = room.data();
  // The longest body goes first, so the empty one and "job" also prove that nothing of an earlier
  // message stays behind in the room.
  for (const std::string& body : {std::string(300000, 'y'), std::string(), std::string("job")}) {
    std::thread writer([&] { EXPECT_TRUE(SendMessage(out.get(), body, soon)); });
    EXPECT_TRUE(ReceiveMessage(in.get(), room, soon));
    writer.join();
    EXPECT_EQ(room, body);
    EXPECT_EQ(room.data(), kept);
  }
  // Ten bytes fit into the pipe's own buffer, so this send needs no second thread. The limit of 9
  // in the next call is one byte too small for them.
  EXPECT_TRUE(SendMessage(out.get(), std::string(10, 'z'), soon));
  EXPECT_FALSE(ReceiveMessage(in.get(), room, soon, 9));  // longer than it may be
  out = UniqueFd();
  EXPECT_FALSE(ReceiveMessage(in.get(), room, soon));
}

TEST(ResidentSetup, ProgramArgumentsGiveTheSameSetUpBack) {
  ServerSetup s;
  s.Folder = "/var/spool/zorv/zorvtemp/ScrivaneZORVThread01/.converter";
  s.AddressSpaceBytes = 1ull << 31;
  s.CpuSeconds = 120;
  s.JobsPerStart = 7;
  s.JobsPerTemplate = 3;
  s.IdleExit = std::chrono::seconds(30);
  auto back = ServerSetup::FromProgramArguments(s.ProgramArguments());
  ASSERT_TRUE(back);
  // Comparing fingerprints stands in for comparing fields, and covers whatever the fingerprint is
  // made from.
  EXPECT_EQ(back->Fingerprint(), s.Fingerprint());
  EXPECT_FALSE(ServerSetup::FromProgramArguments({"--folder"}));
  EXPECT_FALSE(ServerSetup::FromProgramArguments({"--cpu-seconds", "5"}));  // no folder
  EXPECT_FALSE(ServerSetup::FromProgramArguments({"--folder", "/x", "--jobs", "many"}));
  EXPECT_FALSE(ServerSetup::FromProgramArguments({"--folder", "/x", "--unknown", "1"}));

  // The switches of the job that starts it travel along, in order, but any
  // job may use the converter: they are no part of its fingerprint.
  ServerSetup warm = s;
  // The last switch is shaped like one of the set-up's own options, yet has to come back as a
  // plain value in its place.
  warm.WarmSwitches = {"-q", "-dSAFER", "-sPAPERSIZE=a4", "--warm-folder"};
  warm.WarmFolder = "/var/spool/zorv/zorvtemp/ScrivaneZORVThread01";
  back = ServerSetup::FromProgramArguments(warm.ProgramArguments());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->WarmSwitches, warm.WarmSwitches);
  EXPECT_EQ(back->WarmFolder, warm.WarmFolder);
  EXPECT_EQ(back->Fingerprint(), s.Fingerprint());
}

TEST(ConversionPlan, TheJobsLineSplitsIntoSwitchesOutputAndInput) {
  // The line mixes both ways of giving a value, # and =, and the output file and device use #. The
  // plan must recognise them in that form while leaving the spelling of the other switches alone.
  const Args line = {"-q", "-dSAFER", "-dPDFFitPage", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS#/printer",
                     "-sDEVICE#pdfwrite", "-sORIENTATION=portrait", "-sPAPERSIZE=a4", "-sOutputFile#/p/temp.pdf",
                     "-sAutoRotatePages#All", "-dCompatibilityLevel#1.4", "-dHaveTransparency=true", "-f",
                     "/p/spool file.ps"};
  std::string reason;
  auto plan = PlanConversion(line, reason);
  ASSERT_TRUE(plan) << reason;
  EXPECT_EQ(plan->OutputFile, "/p/temp.pdf");
  // Only the output switch is taken out; the rest keep their order. The -f leaves no trace of its
  // own, and the path after it becomes the single step, its space intact.
  EXPECT_EQ(plan->Switches, (Args{"-q", "-dSAFER", "-dPDFFitPage", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS#/printer",
                                  "-sDEVICE#pdfwrite", "-sORIENTATION=portrait", "-sPAPERSIZE=a4",
                                  "-sAutoRotatePages#All", "-dCompatibilityLevel#1.4", "-dHaveTransparency=true"}));
  ASSERT_EQ(plan->Steps.size(), 1u);
  EXPECT_EQ(plan->Steps[0].kind, ConversionStep::Kind::RunFile);
  EXPECT_EQ(plan->Steps[0].Text, "/p/spool file.ps");
}

TEST(ConversionPlan, CodeFilesAndTheShortOutputFormKeepTheirOrder) {
  std::string reason;
  // Three ways of naming an input follow the code: after -f, as a bare word, and attached as in
  // -fc.ps. The words between -c and -f make up one piece of code.
  auto plan = PlanConversion({"-sDEVICE=pdfwrite", "-o", "out.pdf", "-c", "<<", "/A", "1", ">>", "pop", "-f", "a.ps",
                              "b.ps", "-fc.ps"},
                             reason);
  ASSERT_TRUE(plan) << reason;
  EXPECT_EQ(plan->OutputFile, "out.pdf");
  // The short form -o also stands for -dBATCH and -dNOPAUSE, which therefore appear although the
  // line never gave them.
  EXPECT_EQ(plan->Switches, (Args{"-sDEVICE=pdfwrite", "-dBATCH", "-dNOPAUSE"}));
  ASSERT_EQ(plan->Steps.size(), 4u);
  EXPECT_EQ(plan->Steps[0].kind, ConversionStep::Kind::RunCode);
  // The five words after -c are joined by single spaces into one step, which stays ahead of the
  // files because they may depend on it.
  EXPECT_EQ(plan->Steps[0].Text, "<< /A 1 >> pop");
  EXPECT_EQ(plan->Steps[1].Text, "a.ps");
  EXPECT_EQ(plan->Steps[2].Text, "b.ps");
  EXPECT_EQ(plan->Steps[3].Text, "c.ps");
}

TEST(ConversionPlan, OtherShapesAreLeftToAGhostscriptProcess) {
  // Each row pairs a line with a part of the reason expected for refusing it; a null reason marks
  // a line that must be accepted. The refused outputs are a page pattern, standard output and a
  // pipe, none of which is one plain file.
  const struct {
    Args args;
    const char* why;
  } cases[] = {
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "a.ps", "-dNOPAUSE", "b.ps"}, "after the input"},
      {{"-sDEVICE=pdfwrite", "a.ps"}, "no output file"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=page_%d.pdf", "a.ps"}, "not one output file"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=-", "a.ps"}, "not one output file"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=|lpr", "a.ps"}, "not one output file"},
      {{"-sDEVICE=tiffg4", "-sOutputFile=o.tif", "a.ps"}, "device tiffg4"},
      {{"-sOutputFile=o.pdf", "a.ps"}, "device (default)"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf"}, "no input"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "-h"}, "only a Ghostscript process"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "@args.txt"}, nullptr},  // an input named @args.txt is fine
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "-@args", "a.ps"}, "only a Ghostscript process"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "--", "a.ps", "x"}, "only a Ghostscript process"},
      {{"-sDEVICE=pdfwrite", "-sOutputFile=o.pdf", "-", }, "only a Ghostscript process"},
  };
  for (const auto& c : cases) {
    std::string reason;
    auto plan = PlanConversion(c.args, reason);
    if (!c.why) {
      EXPECT_TRUE(plan) << reason;
      continue;
    }
    EXPECT_FALSE(plan) << c.why;
    // Looking for a part of the reason leaves its full wording free to change, yet still shows
    // that the line was refused on the expected ground.
    EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace zorv::gsresident
