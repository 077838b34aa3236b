// The vendor's business number: its check digits, and the register's entry.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "delivery/database/business_number.h"

namespace zorv::tool {
namespace {

int Abn(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--lookup")) return Usage("abn");
  const bool valid = CheckBusinessNumber(args[0]);
  std::cout << (valid ? "valid" : "invalid") << "\n";
  if (!valid || args.size() == 1) return valid ? 0 : 1;
  JobState job;
  auto rt = MakeToolProcess(&job);
  const BusinessLookup found = LookupBusinessNumber(*rt, job, args[0]);
  if (!found.Error.empty()) {
    std::cerr << "abn: " << found.Error << "\n";
    return 1;
  }
  if (!found.Entry) {
    std::cerr << "abn: no register address is set (BusinessRegisterAddress.Text)\n";
    return 1;
  }
  std::cout << "BilvaneVendorCompanyName\t" << found.Entry->CompanyName << "\n"
            << "BilvaneVendorSuburb\t" << found.Entry->Suburb << "\n"
            << "BilvaneVendorState\t" << found.Entry->State << "\n"
            << "BilvaneVendorPostcode\t" << found.Entry->Postcode << "\n";
  return 0;
}

const ToolCommandRegistrar abn{{"abn", "NUMBER [--lookup]", Abn}};

}  // namespace
}  // namespace zorv::tool
