// Accounting link jobs: both layouts read field by field, the log text,
// and the pass over the folder: rows, the failed folder kept private, the
// document stored only where a link is made, no job carried out twice.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support.h"
#include "viewer/link_documents.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// The first field picks the layout: "0" gives an organization job, while "A", "1" and "B" give the
// other one. There an empty category becomes "Algemeen", as in the first row. Missing fields read
// as empty, so "B;a" still gives a job, and a field after the reference is ignored.
TEST(LinkJobTest, BothLayoutsGiveTheirFieldsAndLogText) {
  // logText joins code, description, type, category, subject, reference and path with "/". The
  // short layout has no type, category, subject or reference, so "1234" and "Contract" are
  // followed by five slashes before the path. A number that cannot be read from the code, as in
  // "X9", is 0.
  struct Case {
    std::string text;
    bool organization;
    std::string code, type, path, category, logText;
    int number;
  } cases[] = {
      {"A;adm;user;secret;Invoice;D100;/srv/docs/inv.pdf;Subj;Desc;;Ref 7\r\n", false, "D100", "Invoice",
       "/srv/docs/inv.pdf", "Algemeen", "Linked to Unit4: D100/Desc/Invoice/Algemeen/Subj/Ref 7//srv/docs/inv.pdf", 0},
      {"1;a;b;c;INV;K1;x.doc;S;D;Sales;R;ignored", false, "K1", "INV", "x.doc", "Sales",
       "Linked to Unit4: K1/D/INV/Sales/S/R/x.doc", 0},
      {"0;adm;user;secret;1234;docs/c.pdf;Contract\r\n", true, "1234", "", "docs/c.pdf", "",
       "Linked to Unit4: 1234/Contract/////docs/c.pdf", 1234},
      // Only one "/" of the empty parts at the end goes.
      {"0;a;b;c; 77 ;;Offer", true, " 77 ", "", "", "", "Linked to Unit4: 77/Offer////", 77},
      {"0;a;b;c;X9;p.pdf;", true, "X9", "", "p.pdf", "", "Linked to Unit4: X9//////p.pdf", 0},
      {"B;a", false, "", "", "", "Algemeen", "Linked to Unit4: ///Algemeen//", 0},
  };
  for (const Case& c : cases) {
    const LinkJob job = ParseLinkJob(c.text);
    EXPECT_EQ(job.Organization, c.organization) << c.text;
    EXPECT_EQ(job.LinkCode, c.code) << c.text;
    EXPECT_EQ(job.LinkType, c.type) << c.text;
    EXPECT_EQ(job.DocumentPath, c.path) << c.text;
    EXPECT_EQ(job.Category, c.category) << c.text;
    EXPECT_EQ(job.OrganizationNumber, c.number) << c.text;
    EXPECT_EQ(LinkLogText(job), c.logText) << c.text;
  }
  // The three connect fields are checked apart from the table because the log text must not show
  // them: none of the expected texts above holds "secret".
  const LinkJob job = ParseLinkJob("A;adm;user;secret;Invoice;D100;p;Subj;Desc;Cat;Ref");
  EXPECT_EQ(job.Connect1 + "|" + job.Connect2 + "|" + job.Connect3, "adm|user|secret");
}

// Links made at will, for the rows of jobs that succeed.
class FakeLinker : public AccountingLinker {
 public:
  // An empty string means that linking is possible, in contrast to NoAccountingLinker, whose
  // reason ends up in each failed row.
  std::string Unavailable() const override { return ""; }
  // The result is empty for a link made and otherwise the reason, which the pass puts in the row.
  std::string LinkDocumentToAccounting(const LinkJob& job) override {
    // Recorded before the outcome is known, so a refused job also shows in the list and the order
    // of calls can be checked.
    linked.push_back(job.LinkCode);
    return job.LinkCode == "bad" ? "Broken rule: no such record" : "";
  }
  std::vector<std::string> linked;
};

// The log and the set of handled jobs belong to the fixture, so several calls of Run in one test
// build on each other, as ticks of one running viewer would.
class LinkDocumentsTest : public ::testing::Test {
 protected:
  LinkDocumentsTest() { fs::create_directories(Jobs()); }
  std::string Jobs() const { return folder_.file("LinkDocuments"); }
  int Run(AccountingLinker& linker) {
    return ProcessLinkDocuments({folder_.path(), "alice", "pc1", log_, linker, handled_});
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // at() throws for a missing row or column, which fails the test instead of reading past the end.
  std::string Column(std::size_t row, std::size_t column) const { return log_.List.Rows.at(row).Columns.at(column); }

  // archive_ is a separate folder for the documents' final paths, so a stored document cannot be
  // confused with one still lying beside its job.
  TempFolder folder_, archive_;
  ViewerLog log_;
  std::set<std::string> handled_;
};

TEST_F(LinkDocumentsTest, WithoutThePackageEveryJobFailsPrivatelyAndStoresNothing) {
  const std::string stored = archive_.file("docs/inv.pdf"), contract = archive_.file("docs/c.pdf");
  // The category here is a single blank; it must count as empty and become "Algemeen" in the log
  // text. Job b is written before a, so the order of the rows cannot come from the order of
  // writing.
  WriteFile(Jobs() + "/b.txt", "A;adm;user;secret;Invoice;D100;" + stored + ";Subj;Desc; ;Ref 7\r\n");
  WriteFile(Jobs() + "/b.pdf", "%PDF-1.4 b");
  WriteFile(Jobs() + "/a.txt", "0;adm;user;secret;1234;" + contract + ";Contract");
  WriteFile(Jobs() + "/a.pdf", "%PDF-1.4 a");
  WriteFile(Jobs() + "/note.doc", "not a job");
  NoAccountingLinker linker;
  EXPECT_EQ(Run(linker), 2);

  const std::string why = "The accounting package's automation objects are not available on this system";
  ASSERT_EQ(log_.List.Rows.size(), 2u);
  // In name order: a before b.
  EXPECT_EQ(log_.List.Rows[0].Icon, 84);
  EXPECT_EQ(Column(0, 3), why);
  // A failed row has the reason in column 3 and the link text in column 5. For a link made, column
  // 3 holds the link text and column 5 is empty.
  EXPECT_EQ(Column(0, 5), "Linked to Unit4: 1234/Contract/////" + contract);
  EXPECT_EQ(Column(0, 6), "1234");
  EXPECT_EQ(Column(0, 1), "alice");
  EXPECT_EQ(Column(0, 2), "-");
  EXPECT_EQ(Column(0, 8), "pc1");
  EXPECT_EQ(Column(0, 9), "Error");
  EXPECT_EQ(Column(1, 5), "Linked to Unit4: D100/Desc/Invoice/Algemeen/Subj/Ref 7/" + stored);
  EXPECT_EQ(log_.Counters.Error, 2);
  EXPECT_EQ(log_.Status, "Error " + why);

  // Even the folder for the documents must not appear, since no link was made.
  EXPECT_FALSE(fs::exists(archive_.file("docs")));
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"failed", "note.doc"}));
  const std::string failed = Jobs() + "/failed";
  EXPECT_EQ(Names(failed), (std::vector<std::string>{"a.err", "a.pdf", "a.txt", "b.err", "b.pdf", "b.txt"}));
  struct stat st;
  ASSERT_EQ(::stat(failed.c_str(), &st), 0);
  // The mask drops the file type bits. The kept job texts still hold the login fields, so folder
  // and files must be closed to other users.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const std::string& name : Names(failed)) {
    ASSERT_EQ(::stat((failed + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(ReadFile(failed + "/a.err"), why);
  EXPECT_EQ(ReadFile(failed + "/a.pdf"), "%PDF-1.4 a");

  // A job file of the same name later is a new job.
  WriteFile(Jobs() + "/c.txt", "0;a;b;c;5;x.pdf;Late");
  // The two earlier jobs now lie in "failed" and are not found again, so only c.txt counts and the
  // rows go from two to three.
  EXPECT_EQ(Run(linker), 1);
  EXPECT_EQ(log_.List.Rows.size(), 3u);
}

TEST_F(LinkDocumentsTest, ALinkMadeStoresItsDocumentAndLeavesNothingBehind) {
  const std::string stored = archive_.file("docs/2026/inv.pdf");
  WriteFile(Jobs() + "/a.txt", "A;adm;user;secret;Invoice;D100;" + stored + ";Subj;Desc;Sales;R");
  WriteFile(Jobs() + "/a.pdf", "%PDF-1.4 a");
  WriteFile(Jobs() + "/b.txt", "A;adm;user;secret;Invoice;D101;" + archive_.file("memo.doc") + ";S;D;;R");
  WriteFile(Jobs() + "/b.pdf", "%PDF-1.4 b");
  WriteFile(Jobs() + "/c.txt", "0;adm;user;secret;bad;" + archive_.file("c.pdf") + ";Contract");
  FakeLinker linker;
  // The result counts jobs taken up, not links made: two links and one refusal give 3.
  EXPECT_EQ(Run(linker), 3);
  EXPECT_EQ(linker.linked, (std::vector<std::string>{"D100", "D101", "bad"}));
  // The document lying beside the job goes to the path named in the job, and the missing folders
  // docs/2026 are created on the way.
  EXPECT_EQ(ReadFile(stored), "%PDF-1.4 a");
  // Only PDF and TIFF paths get the document; the link is made all the same.
  EXPECT_FALSE(fs::exists(archive_.file("memo.doc")));
  ASSERT_EQ(log_.List.Rows.size(), 3u);
  EXPECT_EQ(log_.List.Rows[0].Icon, 112);
  EXPECT_EQ(Column(0, 3), "Linked to Unit4: D100/Desc/Invoice/Sales/Subj/R/" + stored);
  EXPECT_EQ(Column(0, 5), "");
  EXPECT_EQ(Column(0, 9), "Document linked");
  EXPECT_EQ(log_.List.Rows[2].Icon, 84);
  EXPECT_EQ(Column(2, 3), "Broken rule: no such record");
  EXPECT_EQ(log_.Counters.Sync, 2);
  EXPECT_EQ(log_.Counters.Error, 1);
  // For a link made, both the job text and the document beside it are removed.
  EXPECT_EQ(Names(Jobs()), std::vector<std::string>{"failed"});
  // The failed job had no document: none is kept for it.
  EXPECT_EQ(Names(Jobs() + "/failed"), (std::vector<std::string>{"c.err", "c.txt"}));
}

TEST_F(LinkDocumentsTest, AJobThatCannotBeKeptStaysWhereItIsAndIsNotCarriedOutAgain) {
  WriteFile(Jobs() + "/a.txt", "0;a;b;c;1;x.pdf;D");
  // A plain file with the folder's name keeps the folder from being created, so the failed job has
  // nowhere to go.
  WriteFile(Jobs() + "/failed", "a file where the folder belongs");
  NoAccountingLinker linker;
  EXPECT_EQ(Run(linker), 1);
  EXPECT_TRUE(fs::exists(Jobs() + "/a.txt"));
  EXPECT_NE(log_.Status.find("stays in"), std::string::npos) << log_.Status;
  // a.txt is still there, but the job was noted as handled in the first pass. Without that it
  // would fail again, with a new row, on each tick.
  EXPECT_EQ(Run(linker), 0);
  EXPECT_EQ(log_.List.Rows.size(), 1u);
}

}  // namespace
}  // namespace zorv::test
