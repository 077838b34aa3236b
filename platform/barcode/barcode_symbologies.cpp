/*
 * Turns a barcode type name from a form into the symbology number and sizes that zint is asked
 * for. Both public functions upper-case the name and search the same two constant tables, the
 * linear names first. The table that matches also decides how width and height are read: as pixels
 * for the linear names, as zint's own scale and height for the rest. There is no other shared
 * state, so the functions can be called in any order.
 */
#include "platform/barcode/barcode_symbologies.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace zorv::barcode {
namespace {

struct NamedSymbology {
  std::string_view name;
  int symbology;
};

// zint's names, as the form's barcode definitions spell them.
constexpr NamedSymbology kZintNames[] = {
    {"POSTNET", BARCODE_POSTNET}, {"CODE11", BARCODE_CODE11}, {"C25MATRIX", BARCODE_C25MATRIX},
    {"C25INTER", BARCODE_C25INTER}, {"C25IATA", BARCODE_C25IATA}, {"C25LOGIC", BARCODE_C25LOGIC},
    {"C25IND", BARCODE_C25IND}, {"CODE39", BARCODE_CODE39}, {"EXCODE39", BARCODE_EXCODE39},
    {"EANX", BARCODE_EANX}, {"EAN128", BARCODE_EAN128}, {"CODABAR", BARCODE_CODABAR},
    {"CODE128", BARCODE_CODE128}, {"DPLEIT", BARCODE_DPLEIT}, {"DPIDENT", BARCODE_DPIDENT},
    {"CODE16K", BARCODE_CODE16K}, {"CODE49", BARCODE_CODE49}, {"CODE93", BARCODE_CODE93},
    {"FLAT", BARCODE_FLAT}, {"RSS14", BARCODE_RSS14}, {"RSS_LTD", BARCODE_RSS_LTD},
    {"RSS_EXP", BARCODE_RSS_EXP}, {"TELEPEN", BARCODE_TELEPEN}, {"UPCA", BARCODE_UPCA},
    {"UPCE", BARCODE_UPCE}, {"MSI_PLESSEY", BARCODE_MSI_PLESSEY}, {"FIM", BARCODE_FIM},
    {"LOGMARS", BARCODE_LOGMARS}, {"PHARMA", BARCODE_PHARMA}, {"PZN", BARCODE_PZN},
    {"PHARMA_TWO", BARCODE_PHARMA_TWO}, {"PDF417", BARCODE_PDF417}, {"PDF417TRUNC", BARCODE_PDF417TRUNC},
    {"MAXICODE", BARCODE_MAXICODE}, {"QRCODE", BARCODE_QRCODE}, {"CODE128B", BARCODE_CODE128B},
    {"AUSPOST", BARCODE_AUSPOST}, {"AUSREPLY", BARCODE_AUSREPLY}, {"AUSROUTE", BARCODE_AUSROUTE},
    {"AUSREDIRECT", BARCODE_AUSREDIRECT}, {"ISBNX", BARCODE_ISBNX}, {"RM4SCC", BARCODE_RM4SCC},
    {"DATAMATRIX", BARCODE_DATAMATRIX}, {"EAN14", BARCODE_EAN14}, {"CODABLOCKF", BARCODE_CODABLOCKF},
    {"NVE18", BARCODE_NVE18}, {"JAPANPOST", BARCODE_JAPANPOST}, {"KOREAPOST", BARCODE_KOREAPOST},
    {"RSS14STACK", BARCODE_RSS14STACK}, {"RSS14STACK_OMNI", BARCODE_RSS14STACK_OMNI},
    {"RSS_EXPSTACK", BARCODE_RSS_EXPSTACK}, {"PLANET", BARCODE_PLANET}, {"MICROPDF417", BARCODE_MICROPDF417},
    {"ONECODE", BARCODE_ONECODE}, {"PLESSEY", BARCODE_PLESSEY}, {"TELEPEN_NUM", BARCODE_TELEPEN_NUM},
    {"ITF14", BARCODE_ITF14}, {"KIX", BARCODE_KIX}, {"AZTEC", BARCODE_AZTEC}, {"DAFT", BARCODE_DAFT},
    {"MICROQR", BARCODE_MICROQR}, {"HIBC_128", BARCODE_HIBC_128}, {"HIBC_39", BARCODE_HIBC_39},
    {"HIBC_DM", BARCODE_HIBC_DM}, {"HIBC_QR", BARCODE_HIBC_QR}, {"HIBC_PDF", BARCODE_HIBC_PDF},
    {"HIBC_MICPDF", BARCODE_HIBC_MICPDF}, {"HIBC_BLOCKF", BARCODE_HIBC_BLOCKF},
    {"HIBC_AZTEC", BARCODE_HIBC_AZTEC}, {"AZRUNE", BARCODE_AZRUNE}, {"CODE32", BARCODE_CODE32},
    {"EANX_CC", BARCODE_EANX_CC}, {"EAN128_CC", BARCODE_EAN128_CC}, {"RSS14_CC", BARCODE_RSS14_CC},
    {"RSS_LTD_CC", BARCODE_RSS_LTD_CC}, {"RSS_EXP_CC", BARCODE_RSS_EXP_CC}, {"UPCA_CC", BARCODE_UPCA_CC},
    {"UPCE_CC", BARCODE_UPCE_CC}, {"RSS14STACK_CC", BARCODE_RSS14STACK_CC},
    {"RSS14_OMNI_CC", BARCODE_RSS14_OMNI_CC}, {"RSS_EXPSTACK_CC", BARCODE_RSS_EXPSTACK_CC},
    {"CHANNEL", BARCODE_CHANNEL}, {"CODEONE", BARCODE_CODEONE}, {"GRIDMATRIX", BARCODE_GRIDMATRIX},
};

struct LinearName {
  std::string_view name;
  int symbology;
  int option2;  // 1: with a check digit
};

// EAN8 and EAN13 give the same request, because zint has one symbology for both and goes by the
// number of digits.
constexpr LinearName kLinearNames[] = {
    {"128", BARCODE_CODE128, 0}, {"39", BARCODE_CODE39, 0},    {"39WC", BARCODE_CODE39, 1},
    {"EAN8", BARCODE_EANX, 0},   {"EAN13", BARCODE_EANX, 0},   {"2OF5", BARCODE_C25INTER, 0},
    {"2OF5WC", BARCODE_C25INTER, 1},
};

// The table names are upper case and compared exactly, so a type has to pass through here first.
// The lambda takes unsigned char because std::toupper is undefined for negative values.
std::string Upper(std::string_view text) {
  std::string s(text);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

bool IsAcceptedBarcodeType(std::string_view type) {
  const std::string name = Upper(type);
  for (const auto& l : kLinearNames)
    if (l.name == name) return true;
  for (const auto& z : kZintNames)
    if (z.name == name) return true;
  return false;
}

std::optional<SymbolRequest> SymbolRequestOf(std::string_view type, double width, double height) {
  const std::string name = Upper(type);
  // Zero or negative sizes fall back to 4 and 100 for both tables. This also keeps the division by
  // width below away from zero.
  if (width <= 0) width = 4;
  if (height <= 0) height = 100;
  for (const auto& l : kLinearNames) {
    if (l.name != name) continue;
    // The module is `width` pixels wide and the bars `height` pixels high.
    SymbolRequest r;
    r.Symbology = l.symbology;
    r.Option2 = l.option2;
    // Scale is half the module width, since zint draws a module 2 × Scale pixels wide. With width
    // 4 and height 100 the scale is 2 and the bars are 100 / 4 = 25 modules high.
    r.Scale = static_cast<float>(width / 2);
    r.Height = static_cast<float>(height / width);
    return r;
  }
  for (const auto& z : kZintNames) {
    if (z.name != name) continue;
    SymbolRequest r;
    r.Symbology = z.symbology;
    // Here the numbers go to zint unconverted: 4 and 100 mean a scale of 4, so modules of 8
    // pixels, and bars of 100 modules. Option2 stays 0.
    r.Scale = static_cast<float>(width);
    r.Height = static_cast<float>(height);
    return r;
  }
  // Reached for exactly the names IsAcceptedBarcodeType refuses, as both search the same tables. A
  // new table has to be added to both functions.
  return std::nullopt;
}

}  // namespace zorv::barcode
