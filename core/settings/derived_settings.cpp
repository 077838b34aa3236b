#include "core/settings/derived_settings.h"

#include <string_view>
#include <utility>

#include "common/text/text_helpers.h"

namespace zorv {

std::string LetterheadMode(const Settings& s) {
  return (s.checked(S::LHBG_Checked) || s.checked(S::LHBGTrans_Checked)) ? "background" : "stamp";
}

std::string WatermarkMode(const Settings& s) { return s.checked(S::WMBG_Checked) ? "background" : "stamp"; }

std::string XmlTextEncoding(const Settings& s) {
  std::string table = s.text(S::CharacterTable_Text);
  return Trim(ToLower(SplitFirst(table, " ")));
}

std::string GhostscriptFitOption(const Settings& s) { return s.checked(S::PDFFitPage_Checked) ? "-dPDFFitPage " : ""; }

std::string PdfxOption(const Settings& s) {
  if (s.checked(S::pdfax_Checked)) return "-dPDFA";
  return s.checked(S::pdfxx_Checked) ? "-dPDFX=true" : "";
}

std::string PDFEmbedX(const Settings& s) { return s.checked(S::PDFEmbed_Checked) ? " -dEmbedAllFonts=true " : ""; }

std::string PdfQuality(const Settings& s) {
  // The highest checked wins, should more than one be.
  static constexpr std::pair<BoolSetting, std::string_view> kQualities[] = {{S::PDFQuality3_Checked, "prepress"},
                                                                            {S::PDFQuality2_Checked, "printer"},
                                                                            {S::PDFQuality1_Checked, "ebook"},
                                                                            {S::PDFQuality0_Checked, "screen"}};
  for (const auto& [control, name] : kQualities)
    if (s.checked(control)) return std::string(name);
  // Without any quality Ghostscript would refuse the line.
  return "printer";
}

std::string MailToFaxDomain(const Settings& s) {
  const std::string& domain = s.text(S::Mail2Fax_Text);
  return StartsWith(domain, "@") && !s.checked(S::UseMailToFaxService_Checked) ? domain : std::string();
}

bool ReadsBarcodes(const Settings& s) {
  return s.text(S::BarCodesToRecognize_Checked).find('1') != std::string::npos;
}

}  // namespace zorv
