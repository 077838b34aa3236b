/*
 * Turns the scan settings, kept as text, into the sizes, numbers and paths a scan works with.
 * Entries that cannot be used fall back to a default instead of failing. ScanTemplate is the base
 * of the rest: its answer decides between the tray's PDF and a file in the common folder, and
 * names the section SwitchScanTemplate restores.
 */
#include "viewer/scan_template.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "common/files/path_rules.h"
#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_store_ini.h"
#include "viewer/output_tray.h"

namespace zorv {

std::string ScanTemplate(const Settings& settings) {
  const std::string number = Trim(settings.text(S::FormNumber_Text));
  return number.empty() ? kNoScanTemplate : number;
}

bool HasScanTemplate(const Settings& settings) { return ScanTemplate(settings) != kNoScanTemplate; }

// The name is trimmed but its case must match. A4 gives 8.2677 × 600 = 4960.62, rounded to 4961.
int ScanPageWidth(const std::string& paper) {
  static const std::pair<const char*, double> widths[] = {
      {"A4", 8.2677}, {"LETTER", 8.5}, {"LEDGER", 11}, {"LEGAL", 8.5}, {"11x17", 11},
      {"A3", 11.6929}, {"A5", 5.8268}, {"B4", 9.8425}, {"B5", 7.1654}};
  double inches = widths[0].second;
  for (const auto& [name, width] : widths)
    if (Trim(paper) == name) inches = width;
  return static_cast<int>(std::lround(inches * kScanPixelsPerInch));
}

int ScanPageHeight(int pageWidth, double pictureWidth, double pictureHeight) {
  // Keeps the division below from a zero width. A 1000 by 1500 picture on a 5100 wide page gives
  // 7650.
  if (pictureWidth <= 0) return 0;
  return static_cast<int>(std::lround(pictureHeight / pictureWidth * pageWidth));
}

// The entry must match exactly, spaces included. The two lowest entries stand for levels below
// their own figures.
int JpegQualityLevel(const std::string& quality) {
  static const std::pair<const char*, int> levels[] = {{"100%", 100}, {"75%", 75}, {"50%", 50}, {"35%", 25}, {"25%", 10}};
  for (const auto& [text, level] : levels)
    if (quality == text) return level;
  return 100;
}

int ScanBorder(const Settings& settings) {
  return static_cast<int>(std::max(0LL, ToIntDef(Trim(settings.text(S::BorderSize_Text)), 0)));
}

// A value outside 1 to 4800 is not moved to the nearest limit: 9600 gives 300.
int ScanDpi(const Settings& settings) {
  const long long dpi = ToIntDef(Trim(settings.text(S::DPI_Text)), 300);
  return dpi > 0 && dpi <= 4800 ? static_cast<int>(dpi) : 300;
}

std::string NextDocumentNumber(const std::string& number) {
  // Digit by digit, so a number of any length counts on.
  std::string digits;
  // The first character that is no digit ends the count: the result is 1 padded to the trimmed
  // length, so "AB-12" gives "00001".
  for (char c : Trim(number))
    if (c >= '0' && c <= '9') digits += c;
    else return std::string(std::max<std::size_t>(Trim(number).size(), 1) - 1, '0') + "1";
  if (digits.empty()) return "1";
  int carry = 1;
  // Runs from the last digit and stops once nothing is carried: "0199" becomes "0200".
  for (std::size_t i = digits.size(); i-- > 0 && carry;) {
    const int d = digits[i] - '0' + carry;
    digits[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  // A carry left over means every digit was 9, so the number grows by one place: "99" gives "100".
  return carry ? "1" + digits : digits;
}

std::string SafeFileName(const std::string& text) {
  std::string safe = text.substr(0, 255);
  // The cast matters where char is signed: bytes above 127 would be negative there and be replaced
  // as control characters.
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 32 || std::string_view("\"*/:<>?[]\\|").find(c) != std::string_view::npos) c = '_';
  return safe;
}

// The common folder lies beside the session's own folder. Brackets inside a part become "_", so
// those left in the name only separate parts. An unchanged document number gives the same path
// again, and ScanPdf then adds its pages behind that file.
std::string ScanOutputPath(const ViewerSession& session) {
  const Settings& settings = session.rt.settings;
  if (!HasScanTemplate(settings)) return TrayPdfPath(session.Folder);
  const std::string common =
      JoinPath(std::filesystem::path(session.Folder).parent_path().string(), names::CommonUserFolder);
  // The name's parts are made safe: none may lead out of the folder.
  return JoinPath(common, "[" + SafeFileName(session.Account) + "][" + SafeFileName(session.Computer) + "][" +
                              SafeFileName(ScanTemplate(settings)) + "][" +
                              SafeFileName(settings.text(S::DocNumber_Text)) + "].PDF");
}

std::string ScanInfoPath(const std::string& pdf) {
  // The last four characters are cut unchecked, so the path should end in a dot and three letters;
  // a shorter one is kept whole.
  return (pdf.size() >= 4 ? pdf.substr(0, pdf.size() - 4) : pdf) + ".txt";
}

std::string ScanInfoText(const std::string& templateName, const std::string& user, const std::string& computer) {
  return "Scan " + templateName + "\r\n" + user + "\r\n" + computer;
}

void PutScanDefaults(Settings& settings, bool designed) {
  settings.set(S::FormName_Text, designed ? "Scan to Output Tray" : "Enter Form Name here....");
  settings.set(S::DocNumber_Text, "0000000000");
  settings.setChecked(S::AutoInc_Checked, true);
  settings.set(S::PaperSize_Text, "A4");
  settings.setChecked(S::Landscape_Checked, false);
  settings.setChecked(S::ScannerBarCodes_Checked, true);
  settings.setChecked(S::ScannerAutoFeed_Checked, true);
  settings.setChecked(S::ScannerUI_Checked, true);
  settings.set(S::DPI_Text, "300");
  settings.set(S::Quality_Text, "100%");
  settings.set(S::BorderSize_Text, "0");
  settings.setChecked(S::UseThumbs_Checked, false);
}

Outcome SwitchScanTemplate(ViewerSession& session, const std::string& next) {
  // The order matters: the save needs the old template's number and values still in place, and the
  // new number must be set before ScanTemplate names the section to restore.
  const Outcome saved = SaveViewerSettings(session.rt, ViewerFiles(session));
  Settings& settings = session.rt.settings;
  settings.set(S::FormNumber_Text, next);
  PutScanDefaults(settings, false);
  RestoreIniSection(session.rt, ViewerFiles(session).ScanTemplate, ScanTemplate(settings),
                    ViewerStoreKeys(StoreViewerScan));
  return saved;
}

}  // namespace zorv
