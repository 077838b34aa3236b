#include "delivery/archive/xls_export.h"

#include "core/log/job_log.h"
#include "core/job/variable_engine.h"

namespace zorv {

xls::XlsWriter ExportWorkbookWriter() {
  xls::XlsWriter w;
  w.setVersion(xls::XlsVersion::Xls40);
  w.Sheets = {"Sheet1"};
  w.Options = xls::soGridlines | xls::soRowColHeadings;
  w.Font = {"Segoe UI", 10, xls::xcBlack};
  xls::CellFormat plain;
  plain.Name = "fmtDefault";
  plain.Font = {"Segoe UI", 8, xls::xcBlack};
  plain.Vertical = xls::VertAlign::Top;
  xls::CellFormat header;
  header.Name = "fmtHeader";
  header.Font = {"Segoe UI", 8, xls::xcWhite};
  header.Format = xls::TextFormat::Text;
  header.CellColor = xls::xc55;
  header.Locked = true;
  header.Vertical = xls::VertAlign::Top;
  header.Borders = xls::cbLeft | xls::cbTop | xls::cbRight | xls::cbBottom;
  w.Formats = {plain, header};
  return w;
}

void WriteXlsExport(const Process& rt, const std::vector<std::vector<std::string>>& rows,
                    const std::string& exportFile) {
  if (rows.empty()) return;
  try {
    xls::XlsWriter w = ExportWorkbookWriter();
    w.FileName = (exportFile.size() > 4 ? exportFile.substr(0, exportFile.size() - 4) : exportFile) + ".xls";
    w.OpenFile();
    int column = 0;
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
      if (rows[0][c].empty()) continue;
      for (std::size_t r = 0; r < rows.size(); ++r)
        // A cell holds 255 characters of its code page, one byte each.
        w.WriteString(column, static_cast<int>(r), CharRange(c < rows[r].size() ? rows[r][c] : "", 1, 255),
                      r == 0 ? 1 : 0);
      ++column;
    }
    w.CloseFile();
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("XLS export: ") + e.what(), LogDebug1);
  }
}

}  // namespace zorv
