// The data export of a PDF: analysed as a job, then written as the archive
// pass writes it (the XML alone) or, with --mail, as the e-mail pass writes
// it (the invoice template filled, the text files beside it).
#include <filesystem>
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "delivery/archive/xml_form_export.h"

namespace zorv::tool {
namespace {

namespace fs = std::filesystem;

int Export(const std::vector<std::string>& args) {
  std::string pdf, out, form = "01";
  bool mail = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--form" && i + 1 < args.size()) {
      form = FormArgument(args[++i]);
      if (form.empty()) {
        std::cerr << "export: --form wants a form number from 1 to 99\n";
        return 2;
      }
    } else if (a == "--mail") {
      mail = true;
    } else if (pdf.empty() && !StartsWith(a, "--")) {
      pdf = a;
    } else if (out.empty() && !StartsWith(a, "--")) {
      out = a;
    } else {
      return Usage("export");
    }
  }
  if (pdf.empty() || out.empty()) return Usage("export");
  PortFolder port;
  if (port.path().empty()) {
    std::cerr << "export: cannot make a working folder\n";
    return 1;
  }
  auto rt = MakeAnalysisRuntime(port, form, fs::path(pdf).filename().string());
  if (!AnalyseJob(*rt, "export", pdf, {})) return 1;
  std::string pages;
  for (std::size_t p = 1; p <= rt->job.lists.PageVariableValues.size(); ++p) pages += std::to_string(p) + "\t";
  try {
    ProcessXmlForm(*rt, fs::absolute(out).string(), rt->job.CurrentForm, rt->job.CurrentLanguage, pages,
                   mail ? "extra" : "", mail);
  } catch (const std::exception& e) {
    std::cerr << "export: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistrar exportCommand{{"export", "JOB.pdf OUT.xml [--form NN] [--mail]", Export}};

}  // namespace
}  // namespace zorv::tool
