#include "viewer/viewer_row_opening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "test_support.h"

namespace zorv {
namespace {

using test::TempFolder;
using test::WriteFile;

// A row as the intake makes it: code, then submitted, owner, form,
// destination, pages, subject, attention, status, computer, temporary file.
JobListRow Row(int code, const std::string& destination, const std::string& temporary = "") {
  return {code, {"12-12-2026", "anna", "01/EN", destination, "1", "Invoice", "", "Sent", "pc1", temporary}};
}

class ViewerRowOpening : public ::testing::Test {
 protected:
  ViewerRowOpening() {
    ::mkdir(user_.file("Temporary Documents").c_str(), 0700);
    WriteFile(user_.file("Temporary Documents/Invoice 4711.pdf"), "%PDF");
    WriteFile(user_.file("Temporary Documents/mail.eml"), "x");
    WriteFile(user_.file("Temporary Documents/run.sh"), "#!/bin/sh\n");
    WriteFile(user_.file("out.xml"), "<a/>");
    WriteFile(outside_.file("secret.pdf"), "%PDF");
    ::symlink(outside_.file("secret.pdf").c_str(), user_.file("link.pdf").c_str());
  }
  std::string Opened(const JobListRow& row) {
    std::ostringstream out;
    ScriptedShell shell(out);
    OpenViewerRow(user_.path(), row, shell);
    return out.str();
  }
  TempFolder user_, outside_;
};

TEST_F(ViewerRowOpening, OutputsInTheUsersFolderOpenOthersShowAndNothingLeavesIt) {
  const std::string u = user_.path();
  const struct {
    JobListRow row;
    std::string shell;
  } cases[] = {
      // the temporary file's name, from any folder the record names, in Temporary Documents
      {Row(77, "", "C:\\Users\\anna\\Temporary Documents\\Invoice 4711.pdf"),
       "SHELL open " + u + "/Temporary Documents/Invoice 4711.pdf\n"},
      {Row(52, "anna@example.org", "/elsewhere/mail.eml"), "SHELL show " + u + "/Temporary Documents/mail.eml\n"},
      {Row(77, "", "run.sh"), "SHELL show " + u + "/Temporary Documents/run.sh\n"},
      // else the destination, relative or absolute, inside the folder
      {Row(90, "out.xml"), "SHELL open " + u + "/out.xml\n"},
      {Row(90, u + "/out.xml"), "SHELL open " + u + "/out.xml\n"},
      {Row(77, "Temporary Documents\\Invoice 4711.pdf"), "SHELL open " + u + "/Temporary Documents/Invoice 4711.pdf\n"},
      // nothing outside it: absolute, climbing, through a link
      {Row(77, outside_.file("secret.pdf")), ""},
      {Row(77, "../" + outside_.path().substr(outside_.path().find_last_of('/') + 1) + "/secret.pdf"), ""},
      {Row(77, "link.pdf"), ""},
      {Row(77, "", "../../secret.pdf"), ""},
      // no file: a mail or SMS row writes a mail, a fax row and others nothing
      {Row(52, "anna@example.org; bob@example.org;"), "SHELL open mailto:anna@example.org,bob@example.org\n"},
      {Row(92, "0612345678@sms.example"), "SHELL open mailto:0612345678@sms.example\n"},
      {Row(52, "a@b.org?attach=/etc/passwd&body=x"), "SHELL open mailto:a@b.org%3Fattach%3D%2Fetc%2Fpasswd%26body%3Dx\n"},
      {Row(55, "+31201234567", "gone.tif"), ""},
      {Row(17, "HP4"), ""},
      {Row(52, ""), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Opened(c.row), c.shell) << c.row.Icon << " " << c.row.Columns[3] << " " << c.row.Columns[9];
}

}  // namespace
}  // namespace zorv
