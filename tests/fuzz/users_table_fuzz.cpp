// Fuzz target of the users table reader: both file forms as a job process
// loads them, and the text form's line reader.
#include <cstddef>
#include <cstdint>

#include "core/tables/users_table.h"
#include "table_fuzz.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"users.txt", "tANNA\tAnna \xc3\x98" "deg\xc3\xa5rd\tAcme\tSales\tOslo\tHead\tanna@example.org\t+47 22\t1\t2\t"
                    "first\x08second\tlaser|Tray 2\tpw\tACME\tlabel\t\tcolour|Manual\tStorgata 1\x08" "0155 Oslo\twest\r\n"
                    "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n\r\nbob\r\n"},
      {"users.xml", "x<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Configuration>\r\n<item><id>1</id>"
                    "<UserName>anna</UserName><FullName>Anna &amp; Co</FullName><EmailAddress>a@x.org</EmailAddress>"
                    "<Printer>laser|Tray 2</Printer></item><item><id>2</id><UserName>DEFAULT USER</UserName></item>"
                    "</Configuration>\r\n"},
      {"cp1252.txt", "tR\xe9my\tR\xe9my \x80\t\r\n"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rt = zorv::fuzz::RuntimeWithTableFile(data, size, [](const zorv::Runtime& r, bool xml) {
    return zorv::UsersFile(r, xml);
  });
  zorv::LoadUsers(*rt, rt->job, "anna");
  zorv::GetUserField(rt->users, rt->job.identity.JobOwnerLower, "anna", "EmailAddress");

  zorv::fuzz::ForEachLine(data, size, [](const std::string& line) {
    const std::string once = zorv::UserLine(zorv::ParseUserLine(line));
    zorv::fuzz::Check(zorv::UserLine(zorv::ParseUserLine(once)) == once, "a user row changes when saved again");
  });
  return 0;
}
