// Control-file lines and command-line fields as RFC 1179 clients write them.
#include <gtest/gtest.h>

#include "lpdserver/lpd_control_file.h"

namespace zorv::lpd {
namespace {

// Feeds control files and command lines to the parsers and compares what they extract. Each
// ControlCase holds a text, the fields expected from it and log lines that must appear; the test
// parses it into a fresh LpdControlData, so nothing carries over from the case before. The second
// test covers the queue name and the data size in command lines.
struct ControlCase {
  const char* name;
  std::string text;
  std::string title, host, user, sender, job, mail, banner;
  unsigned char type;
  bool unlink;
  std::vector<std::string> logged;
};

TEST(LpdControlFile, FieldsTitlesAndTypesFromTheLines) {
  // N fills the title only while no T has set it, so T wins in either order. Of several type
  // letters the last counts: v then p gives lp_pr. A lone CR ends a line as LF does.
  const ControlCase cases[] = {
      {"cups backend", "Hvm\nPalice\nJInvoice 42\nldfA590vm\nUdfA590vm\nNInvoice 42\n", "Invoice 42", "vm", "alice", "",
       "Invoice 42", "", "", lp_plain, true, {"OriginHostName: vm", "Title(N): Invoice 42", "PrintType: lp_plain"}},
      {"N then T keeps T", "NFirst\nTSecond\n", "Second", "", "", "", "", "", "", lp_plain, false, {"Title: Second"}},
      {"T then N keeps T", "TSecond\nNFirst\n", "Second", "", "", "", "", "", "", lp_plain, false, {}},
      {"CR LF and CR lines", "Hh\r\nPp\rCsender\r\nLbanner\r\nMm@x\r\nodfA\r\n", "", "h", "p", "sender", "", "m@x",
       "banner", lp_ps, false, {"SenderHostName: sender", "Banner: banner", "UserMail: m@x", "PrintType: lp_ps"}},
      {"silent types", "ddfA\ngdfA\nndfA\nrdfA\ntdfA\n", "", "", "", "", "", "", "", lp_troff, false, {}},
      {"raster and pr", "vdfA\npdfA\n", "", "", "", "", "", "", "", lp_pr, false, {"PrintType: lp_raster"}},
      {"unknown letters ignored", "Zzz\n1x\n\n", "", "", "", "", "", "", "", lp_plain, false, {}},
      {"empty values", "H\nP\nT\n", "", "", "", "", "", "", "", lp_plain, false, {"OriginHostName: "}},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    LpdControlData d;
    std::vector<std::string> log;
    ParseLpdControlFile(c.text, d, [&](const std::string& t) { log.push_back(t); });
    EXPECT_EQ(d.Title, c.title);
    EXPECT_EQ(d.OriginHostName, c.host);
    EXPECT_EQ(d.ResponsibleUser, c.user);
    EXPECT_EQ(d.SenderHostName, c.sender);
    EXPECT_EQ(d.JobName, c.job);
    EXPECT_EQ(d.UserMail, c.mail);
    EXPECT_EQ(d.Banner, c.banner);
    EXPECT_EQ(d.PrintType, c.type);
    EXPECT_EQ(d.Unlink, c.unlink);
    // The P line goes to ResponsibleUser; the parser leaves UserName alone.
    EXPECT_TRUE(d.UserName.empty());
    // Looks only for the expected lines; others in the log do not fail a case.
    for (const auto& line : c.logged) EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
  }
}

TEST(LpdControlFile, QueueNameAndDataSizeOfCommandLines) {
  EXPECT_EQ(LpdQueueNameOf("\2rawq"), "rawq");
  EXPECT_EQ(LpdQueueNameOf("\4rawq alice 12"), "rawq");
  EXPECT_EQ(LpdQueueNameOf("\2"), "");
  // The literals are split after the code because \312 would be read as one octal character. A
  // missing or unreadable number gives 0, a negative one no value, and one too large the highest
  // value.
  const struct {
    const char* line;
    std::optional<unsigned long long> size;
  } sizes[] = {
      {"\3" "12 dfA590vm", 12},  {"\3 123 dfA", 123}, {"\3" "12 dfB590vm", 0}, {"\3abc dfA", 0},
      {"\3 dfA", 0},             {"\3", 0},           {"\3-5 dfA", std::nullopt}, {"\3" "99999999999999999999999 dfA", ~0ULL},
  };
  for (const auto& s : sizes) EXPECT_EQ(LpdDataFileSize(s.line), s.size) << s.line;
}

}  // namespace
}  // namespace zorv::lpd
