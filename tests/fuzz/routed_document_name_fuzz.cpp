// Fuzz target of the routed document name: the LPD server's routing fields
// as the port program receives them (a CUPS job option of percent-encoded
// fields) and as the job process reads them back out of the 0xFE-separated
// document name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/job/job_identity.h"
#include "core/startup/port_environment.h"
#include "fuzz_support.h"
#include "platform/portmonitor/port_program.h"

namespace {

// A field that cannot be told from a field mark once it is in the name.
bool HoldsAMark(const std::string& field) { return field.find('\xFE') != std::string::npos; }

void ReadName(const std::string& name) {
  zorv::JobIdentity job;
  job.DocumentName = name;
  job.JobForm = "01";
  if (!zorv::IsRoutedDocumentName(job.DocumentName)) return;
  zorv::ReadRoutedDocumentName(job);
  zorv::fuzz::Check(job.JobForm.size() == 2, "a form that is not two digits");
  zorv::fuzz::Check(job.PortNumber == "01", "a routed job not on port 01");
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"option.txt", "o zorv-route=lpdhost,bob,7,queue%20one,Invoice%204711,ACME job-originating-host-name=10.0.0.9"},
      {"option-utf8.txt", "o zorv-route=h,%C3%A5se,12,q,%C3%9Eingvellir%20%E2%82%AC,c landscape"},
      {"quoted.txt", "o zorv-route='a,b,c,d,e,f' media=A4 'title=x y'"},
      {"raw.txt", "n\xFE" "host\xFE" "bob\xFE" "03\xFE" "queue\xFE" "title\xFE" "company\xFE"},
      {"utf8.txt", "n\xC3\xBE" "host\xC3\xBE" "bob\xC3\xBE" "3 \xC3\xBE" "q\xC3\xBE" "t\xC3\xBE"},
      {"short.txt", "n\xFE\\\\server\xFE"},
  };
}

// The first byte chooses: "o" a job option text, anything else a document name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(zorv::fuzz::AsText(data + 1, size - 1));
  if (data[0] != 'o') {
    ReadName(rest);
    return 0;
  }
  const auto options = zorv::ParseJobOptions(rest);
  const auto route = options.find(zorv::kRouteOption);
  if (route == options.end()) return 0;
  const auto fields = zorv::DecodeRouteOption(route->second);
  if (!fields) return 0;
  zorv::fuzz::Check(zorv::DecodeRouteOption(zorv::EncodeRouteOption(*fields)) == fields,
                    "route fields change on the way through the option");
  const std::string name = zorv::RoutedDocumentNameOf(*fields);
  ReadName(name);

  for (const std::string& field : *fields)
    if (HoldsAMark(field)) return 0;
  zorv::JobIdentity job;
  job.DocumentName = name;
  zorv::ReadRoutedDocumentName(job);
  const std::vector<std::string> read{job.UserName, job.RoutedFormField, job.QueueDirectory, job.DocumentName,
                                      job.RoutedCompany};
  zorv::fuzz::Check(read == std::vector<std::string>(fields->begin() + 1, fields->end()),
                    "the job reads other fields than the port program wrote");
  return 0;
}
