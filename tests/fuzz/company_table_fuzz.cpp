// Fuzz target of the company table reader: both file forms as a job process
// loads them, and the company keys they offer to texts.
#include <cstddef>
#include <cstdint>

#include "core/tables/company_table.h"
#include "core/job/variable_engine.h"
#include "table_fuzz.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"company.txt", "t  VAT \tNL001\tx\r\nIBAN\tNL91 ABNA\r\n\r\n\tno key\r\nno value\r\n"},
      {"company.xml", "x<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n<item><id>1</id>"
                      "<Key>VAT</Key><Value>NL&lt;001&gt;</Value></item><item><id>2</id><Key>Bank</Key>"
                      "<Value>ING</Value></item></Configuration>"},
      {"damaged.xml", "x<Configuration><item><id>1</id><Key>A</Key><Value>1</Value></item><item><Key>"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rt = zorv::fuzz::RuntimeWithTableFile(data, size, [](const zorv::Runtime& r, bool xml) {
    return zorv::CompanyFile(r, xml);
  });
  zorv::LoadCompany(*rt, rt->job);
  zorv::ApplyVariables(*rt, rt->job, "%vat% %bank% %iban%", "anna");
  return 0;
}
