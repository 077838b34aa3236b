#include "core/derived_settings.h"

#include "common/text_helpers.h"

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

}  // namespace zorv
