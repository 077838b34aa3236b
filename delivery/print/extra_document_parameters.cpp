#include "delivery/print/extra_document_parameters.h"

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {
namespace {

bool IsUserPrinterNumber(std::string_view text) {
  const std::string t = Trim(text);
  return t.size() == 1 && t[0] >= '0' && t[0] <= '4';
}

}  // namespace

ExtraDocumentParameters ParseExtraDocumentParameters(std::string_view parameters) {
  ExtraDocumentParameters p;
  std::string rest(parameters);
  std::string printers = SplitFirst(rest, "\a");
  const std::string copies = SplitFirst(rest, "\a");
  while (!printers.empty()) p.Printers.push_back(SplitFirst(printers, ";"));
  p.Copies = static_cast<int>(ToIntDef(copies, 1));

  // "Tray 2 - Landscape (260)" as the printer lists show a tray.
  const std::size_t open = rest.find('(');
  const std::string before = rest.substr(0, open);
  if (before.find(" - Landscape") != std::string::npos) p.Orientation = " -landscape ";
  else if (before.find(" - Portrait") != std::string::npos) p.Orientation = " -portrait ";
  std::string inside;
  if (open != std::string::npos) {
    const std::size_t close = rest.find(')', open);
    inside = rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  if (IsInteger(inside)) p.Tray = "~TTray (" + Trim(inside) + ")~";
  else p.HeaderFile = Trim(rest);
  return p;
}

std::vector<ExtraDocumentTarget> ExtraDocumentTargets(const std::vector<std::string>& printers, std::size_t count) {
  std::vector<ExtraDocumentTarget> targets;
  std::string clientUser;
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string entry = next < printers.size() ? printers[next++] : "0";
    if (CharCount(Trim(entry)) > 1 && next < printers.size() && IsUserPrinterNumber(printers[next])) {
      clientUser = Trim(entry);
      targets.push_back({Trim(printers[next++]), clientUser});
    } else if (CharCount(Trim(entry)) <= 1) {
      targets.push_back({Trim(entry), clientUser});
    } else {
      targets.push_back({Trim(entry), ""});
    }
  }
  return targets;
}

}  // namespace zorv
