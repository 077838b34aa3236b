// Spreadsheet files in the Excel binary formats: a BIFF4 worksheet written
// as a plain file, or a BIFF5 / BIFF8 workbook in a compound document. Text
// cells only; each cell is written as it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::xls {

struct XlsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class XlsVersion { Xls40, Xls50, Xls97 };

// The 65 colours of a cell format, by ordinal (xcBlack 0, xcWhite 39, xcNoColor 64).
enum ExcelColor : int { xcBlack = 0, xcWhite = 39, xc55 = 55, xcNoColor = 64 };
// The palette index written for a colour.
int PaletteIndex(int colorOrdinal);

enum FontStyle : unsigned { xfsBold = 1, xfsItalic = 2, xfsStrikeOut = 4 };
enum class Underline { None, Single, Double, SingleAccount, DoubleAccount };

struct ExcelFont {
  std::string Name = "Arial";
  int Size = 10;  // points
  int Color = xcBlack;
  unsigned Style = 0;
  Underline Under = Underline::None;
  int Charset = 0;
  bool operator==(const ExcelFont&) const = default;
};

enum class TextFormat { General, Dec2, Dec0Thousands, Dec2Thousands, Percent, Currency0, Currency2, Date, Time, Text,
                        User };
enum class HorizAlign { General, Left, Center, Right, Fill, Justify, CenterAcross };
enum class VertAlign { Top, Center, Bottom, Justify };
enum Border : unsigned { cbLeft = 1, cbTop = 2, cbRight = 4, cbBottom = 8, cbDiag = 16 };

struct CellFormat {
  std::string Name;
  ExcelFont Font;
  TextFormat Format = TextFormat::General;
  std::string UserFormat;  // for TextFormat::User
  bool WrapText = false;
  int CellColor = xcNoColor;
  bool Locked = false, Hidden = false;
  HorizAlign Horizontal = HorizAlign::General;
  VertAlign Vertical = VertAlign::Bottom;
  unsigned Borders = 0;
};

enum SheetOption : unsigned { soGridlines = 1, soRowColHeadings = 2, soProtected = 4 };
enum PageOption : unsigned { psoLeftToRight = 1, psoPortrait = 2, psoNoColor = 4, psoDraftQuality = 8,
                             psoPrintNotes = 16 };

struct PageSetup {
  int Copies = 0;
  unsigned Options = psoPortrait;
  int ScalingFactor = 46;
  int StartingPage = 1;
  double HeaderMargin = 0, FooterMargin = 0;
  double MarginLeft = -1, MarginRight = -1, MarginTop = -1, MarginBottom = -1;  // negative: not written
};

class XlsWriter {
 public:
  XlsWriter();
  ~XlsWriter();  // closes an open file
  XlsWriter(XlsWriter&&) noexcept;
  XlsWriter& operator=(XlsWriter&&) noexcept;
  XlsWriter(const XlsWriter&) = delete;
  XlsWriter& operator=(const XlsWriter&) = delete;

  XlsVersion version() const { return version_; }
  // Raises while a file is open.
  void setVersion(XlsVersion v);
  // The largest record data of the version.
  std::size_t maxBuffSize() const { return version_ == XlsVersion::Xls97 ? 8224 : 2080; }
  int reservedExtnamesSize() const { return reservedExtnames_; }
  // Below 256 is ignored; above the record limit it is cut to it.
  void setReservedExtnamesSize(int size);

  std::string FileName;
  std::vector<std::string> Sheets{"Sheet1"};
  ExcelFont Font;
  std::vector<CellFormat> Formats;
  unsigned Options = soGridlines | soRowColHeadings;
  PageSetup Page;
  bool WriteGlobalData = false;
  // Called with each record's identifier and data before it is written;
  // both may be changed.
  std::function<void(std::uint16_t& id, std::string& data)> OnWriteData;

  bool fileIsOpen() const;
  int currSheetIndex() const { return sheet_; }

  void OpenFile();
  // One text cell of the current sheet (UTF-8); an empty text writes nothing.
  void WriteString(int column, int row, std::string_view text, int formatIndex);
  void NextSheet();
  void CloseFile();

 private:
  struct Workbook;
  void Record(std::string& out, std::uint16_t id, std::string data);
  void OpenBiff4();
  void OpenWorkbook();
  void BeginSheet();
  void EndSheet();

  XlsVersion version_ = XlsVersion::Xls50;
  int reservedExtnames_ = 256;
  int sheet_ = -1;
  std::unique_ptr<Workbook> book_;
};

}  // namespace zorv::xls
