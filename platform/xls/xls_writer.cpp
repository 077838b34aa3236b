/*
 * Builds a BIFF4, BIFF5 or BIFF8 file as a string of records in memory and stores it when the file
 * is closed. OpenFile writes the opening records; WriteString appends cells to the current sheet,
 * NextSheet ends that sheet and begins the following one, and CloseFile ends the last and saves.
 * Sheets are therefore filled in order, with no way back. What is known only later is put in
 * afterwards: the sheet positions in the BOUNDSHEET records and, for BIFF8, the shared strings.
 * Every record passes through Record, which checks its size.
 */
#include "platform/xls/xls_writer.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <unordered_map>

#include "common/text/utf8_text.h"
#include "platform/xls/compound_document.h"

namespace zorv::xls {
namespace {

// Record identifiers.
enum : std::uint16_t {
  // BIFF4 has its own kBof4 and kXf4 beside the later kBof and kXf. Cell texts are kLabel records
  // in BIFF4 and BIFF5, and kLabelSst records in BIFF8.
  kEof = 0x000A, kCalcCount = 0x000C, kCalcMode = 0x000D, kPrecision = 0x000E, kRefMode = 0x000F, kDelta = 0x0010,
  kIteration = 0x0011, kProtect = 0x0012, kPassword = 0x0013, kHeader = 0x0014, kFooter = 0x0015,
  kExternCount = 0x0016, kExternSheet = 0x0017, kWindowProtect = 0x0019, kSelection = 0x001D, kDateMode = 0x0022,
  kLeftMargin = 0x0026, kRightMargin = 0x0027, kTopMargin = 0x0028, kBottomMargin = 0x0029,
  kPrintHeaders = 0x002A, kPrintGridlines = 0x002B, kFont = 0x0031, kContinue = 0x003C, kWindow1 = 0x003D,
  kBackup = 0x0040, kCodePage = 0x0042, kDefColWidth = 0x0055, kWriteAccess = 0x005C, kUncalced = 0x005E,
  kSaveRecalc = 0x005F, kGuts = 0x0080, kWsBool = 0x0081, kGridSet = 0x0082, kHCenter = 0x0083, kVCenter = 0x0084,
  kBoundSheet = 0x0085, kCountry = 0x008C, kHideObj = 0x008D, kPalette = 0x0092, kFnGroupCount = 0x009C,
  kSetup = 0x00A1, kBookBool = 0x00DA, kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD, kTabId = 0x013D,
  kUsesElfs = 0x0160, kDsf = 0x0161, kProt4Rev = 0x01AF, kRefreshAll = 0x01B7, kProt4RevPass = 0x01BC,
  kDimensions = 0x0200, kLabel = 0x0204, kDefaultRowHeight = 0x0225, kWindow2 = 0x023E, kStyle = 0x0293,
  kBof = 0x0809, kBof4 = 0x0409, kFormat = 0x041E, kXf4 = 0x0443,
};

// The palette index of each colour ordinal's place.
constexpr int kColorTable[65] = {56, 63, 58, 59, 60, 61, 62, 63, 0,  39, 16, 27, 13, 26, 24, 28, 8,  11, 5,  10, 22, 12,
                                 31, 15, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 29, 36, 35, 34,
                                 37, 32, 38, 33, 21, 20, 18, 25, 17, 9,  14, 23, 4,  19, 3,  2,  1,  30, 6,  7,  64};

// The 56 colours of the default palette.
constexpr std::uint32_t kPaletteColours[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080,
    0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF,
    0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00,
    0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399,
    0x333333};

// Keeps the low byte only; the wider writers build on it, low byte first, as BIFF stores numbers.
void U8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); }
void U16(std::string& s, unsigned v) {
  U8(s, v);
  U8(s, v >> 8);
}
void U32(std::string& s, std::uint32_t v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}
// Copies the double as it lies in memory, so it relies on a little-endian machine with IEEE
// doubles.
void F64(std::string& s, double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  s.append(b, 8);
}
std::string Bytes(std::initializer_list<unsigned> bytes) {
  std::string s;
  for (unsigned b : bytes) U8(s, b);
  return s;
}
std::string Word(unsigned v) {
  std::string s;
  U16(s, v);
  return s;
}

// Code points of UTF-8 text.
std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    out += DecodeUtf8At(text, i, len);
    // Moves on by the length DecodeUtf8At reported; a length of zero would repeat the same place
    // forever.
    i += len;
  }
  return out;
}

// A BIFF8 text: its length in UTF-16 units, then (with `lengthBytes` 1 or
// 2) a flag byte and the characters: one byte each when all are Latin-1,
// else UTF-16.
struct Biff8Text {
  bool Wide = false;
  std::string Units;  // the character bytes
  // UTF-16 units, not bytes or code points: half the size of Units when Wide, equal to it
  // otherwise.
  std::size_t Count = 0;
};
// Decides the width for the whole text before writing any of it, since one flag covers all
// characters: a single euro sign (U+20AC) makes every letter beside it take two bytes.
Biff8Text EncodeBiff8(std::string_view utf8) {
  const std::u32string cps = CodePoints(utf8);
  Biff8Text t;
  for (char32_t c : cps)
    if (c > 0xFF) t.Wide = true;
  for (char32_t c : cps) {
    if (!t.Wide) {
      U8(t.Units, c);
      ++t.Count;
    } else if (c > 0xFFFF) {
      // Beyond U+FFFF a character becomes a surrogate pair and counts as two. U+1F600 leaves v =
      // 0xF600, giving 0xD83D and 0xDE00.
      const char32_t v = c - 0x10000;
      U16(t.Units, 0xD800 + (v >> 10));
      U16(t.Units, 0xDC00 + (v & 0x3FF));
      t.Count += 2;
    } else {
      U16(t.Units, c);
      ++t.Count;
    }
  }
  return t;
}
// Sheet and font names take a one-byte length, number formats a two-byte one. The length counts
// units, so a reader needs the flag to know how many bytes follow.
std::string Biff8String(std::string_view utf8, int lengthBytes) {
  const Biff8Text t = EncodeBiff8(utf8);
  std::string s;
  if (lengthBytes == 1) U8(s, t.Count); else U16(s, t.Count);
  U8(s, t.Wide ? 1 : 0);
  return s + t.Units;
}
// The BIFF5 form has no flag, as each character is one Windows-1252 byte. Its length byte can
// express at most 255.
std::string Biff5String(std::string_view utf8) {
  const std::string bytes = Utf8ToCp1252(utf8);
  std::string s;
  U8(s, bytes.size());
  return s + bytes;
}

// Turns a strftime pattern of the locale into an Excel number format: "%d/%m/%Y" becomes
// "dd/mm/yyyy". Other characters are copied, and the fallback is used when the locale gives no
// pattern.
std::string LocaleDateFormat(nl_item item, const char* fallback) {
  const char* f = nl_langinfo(item);
  std::string in = f && *f ? f : fallback, out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A percent sign at the very end has no letter after it and is copied as it is.
    if (in[i] != '%' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    switch (in[++i]) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'H': out += "hh"; break;
      case 'M': out += "mm"; break;
      case 'S': out += "ss"; break;
      case 'T': out += "hh:mm:ss"; break;
      case 'D': out += "mm/dd/yy"; break;
      // A conversion without an Excel counterpart here is dropped, while the text around it stays.
      default: break;
    }
  }
  return out;
}

// The currency formats of the process locale, with or without decimals.
std::string CurrencyFormat(bool decimals) {
  const std::lconv* lc = std::localeconv();
  // In the "C" locale the symbol is empty and the placement fields are CHAR_MAX, which means
  // unspecified. That gives "$" in front without a blank, so the format with decimals is
  // "$"#,##0.00;-"$"#,##0.00.
  std::string symbol = lc && lc->currency_symbol && *lc->currency_symbol ? lc->currency_symbol : "$";
  const std::string number = decimals ? "#,##0.00" : "#,##0";
  const std::string quoted = "\"" + symbol + "\"";
  const bool before = !lc || lc->p_cs_precedes != 0;
  const std::string blank = lc && lc->p_sep_by_space == 1 ? " " : "";
  const std::string positive = before ? quoted + blank + number : number + blank + quoted;
  const bool negBefore = !lc || lc->n_cs_precedes != 0;
  // The minus sign comes first wherever the symbol stands; only the symbol's side follows the
  // locale's rule for negative amounts.
  const std::string negative = negBefore ? "-" + quoted + blank + number : "-" + number + blank + quoted;
  return positive + ";" + negative;
}

}  // namespace

// Searches the table backwards, from colour ordinal to index: ordinal 0 stands at place 8, so it
// gives 8. An ordinal that occurs twice gives its first place, and one that occurs nowhere gives
// 65.
int PaletteIndex(int colorOrdinal) {
  for (int p = 0; p < 65; ++p)
    if (kColorTable[p] == colorOrdinal) return p;
  return 65;
}

// All that belongs to one open file. It exists from OpenFile to CloseFile, and a null book_ is
// what marks the writer as closed.
struct XlsWriter::Workbook {
  std::string path;
  std::string stream;                      // the BIFF4 file, or the workbook stream
  std::vector<std::size_t> boundSheetPos;  // where each BOUNDSHEET's position field lies
  // Where the shared strings are inserted on closing; used for BIFF8 only.
  std::size_t sstAt = 0;
  std::vector<std::string> strings;  // the shared strings (UTF-8)
  // The place of each text in strings, so a repeated text is found without a search through the
  // list. Both must grow together.
  std::unordered_map<std::string, std::uint32_t> stringIndex;
  // Counts every text cell, repeats included, while strings holds each text once.
  std::uint32_t stringUses = 0;
  std::vector<ExcelFont> fonts;  // the fonts of the cell formats
  // Stays null for BIFF4, which is a plain file without a compound document.
  std::unique_ptr<CompoundDocument> document;
};

// These are defined here because destroying or replacing the owned Workbook needs its complete
// type.
XlsWriter::XlsWriter() = default;
XlsWriter::XlsWriter(XlsWriter&&) noexcept = default;
XlsWriter& XlsWriter::operator=(XlsWriter&&) noexcept = default;

// Finishes a file still open. An exception must not leave a destructor, so a failure here goes
// unreported; call CloseFile to learn of it.
XlsWriter::~XlsWriter() {
  try {
    CloseFile();
  } catch (...) {
    // A writer that goes while its file cannot be finished leaves it as is.
  }
}

bool XlsWriter::fileIsOpen() const { return book_ != nullptr; }

void XlsWriter::setVersion(XlsVersion v) {
  if (fileIsOpen()) throw XlsError("Version can not be changed while file is open");
  version_ = v;
  // Puts the reserved size through its limit again, with maxBuffSize() as it is under the new
  // version.
  setReservedExtnamesSize(reservedExtnames_);
}

// Sizes below 256 are ignored and leave the former value; larger ones are cut to what one record
// can hold.
void XlsWriter::setReservedExtnamesSize(int size) {
  if (size < 256) return;
  reservedExtnames_ = std::min<int>(size, static_cast<int>(maxBuffSize()));
}

void XlsWriter::Record(std::string& out, std::uint16_t id, std::string data) {
  // The hook runs first, so the limit and the length field apply to the data as it stands after
  // the call. It also sees a record that is then refused.
  if (OnWriteData) OnWriteData(id, data);
  if (data.size() > maxBuffSize())
    throw XlsError("Data size to large, max " + std::to_string(maxBuffSize()) + " bytes");
  U16(out, id);
  // The length leaves out this four-byte header, which is why positions inside a record are
  // counted from its start plus 4.
  U16(out, static_cast<unsigned>(data.size()));
  out += data;
}

// Checks the names before anything is created, so a refused call leaves an existing file
// untouched. A file name of blanks and tabs counts as missing.
void XlsWriter::OpenFile() {
  const bool biff4 = version_ == XlsVersion::Xls40;
  if (fileIsOpen()) throw XlsError(biff4 ? "File is already open" : "File is allready open");
  if (FileName.find_first_not_of(" \t") == std::string::npos) throw XlsError("Filename is missing");
  for (const std::string& s : Sheets)
    if (s.empty()) throw XlsError("Sheet Name is missing");
  book_ = std::make_unique<Workbook>();
  book_->path = FileName;
  try {
    if (biff4) OpenBiff4(); else OpenWorkbook();
  } catch (...) {
    // A failed opening leaves the writer closed, so OpenFile can be called again.
    book_.reset();
    throw;
  }
}

void XlsWriter::OpenBiff4() {
  // The file is made anew now; its content is written when it is closed.
  if (!std::ofstream(book_->path, std::ios::binary | std::ios::trunc))
    throw XlsError("Cannot create file \"" + book_->path + "\"");
  std::string& s = book_->stream;
  Record(s, kBof4, Bytes({0x00, 0x04, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // Texts are Windows-1252: readers need to be told.
  Record(s, kCodePage, Word(1252));
  // Spells out the bytes that differ between the XF records; the rest are the same in all of them.
  const auto xf = [&](unsigned first, unsigned second, unsigned third, unsigned fourth, unsigned sixth) {
    Record(s, kXf4, Bytes({first, second, third, fourth, 0x20, sixth, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00}));
  };
  xf(0x00, 0x00, 0xF5, 0xFF, 0x00);
  for (int i = 0; i < 2; ++i) xf(0x01, 0x00, 0xF5, 0xFF, 0xF4);
  for (int i = 0; i < 2; ++i) xf(0x02, 0x00, 0xF5, 0xFF, 0xF4);
  for (int i = 0; i < 10; ++i) xf(0x00, 0x00, 0xF5, 0xFF, 0xF4);
  xf(0x00, 0x00, 0x01, 0x00, 0x00);
  for (unsigned second : {0x08u, 0x06u, 0x0Cu, 0x0Au, 0x0Du}) xf(0x05, second, 0xF5, 0xFF, 0xF8);
  Record(s, kDimensions, std::string(10, '\0'));
}

// Writes the workbook globals, whose record order differs between the versions, through the
// lambdas below. The document is created first, so a path that cannot be written fails before any
// record is built. The records themselves stay in memory.
void XlsWriter::OpenWorkbook() {
  const bool b8 = version_ == XlsVersion::Xls97;
  Workbook& w = *book_;
  w.document = std::make_unique<CompoundDocument>(w.path);
  std::string& s = w.stream;
  std::string bof = Bytes({0x00, b8 ? 0x06u : 0x05u, 0x05, 0x00});
  U16(bof, b8 ? 0 : 3515);
  U16(bof, 1998);
  if (b8) {
    U32(bof, 0);
    U32(bof, 6);
  }
  Record(s, kBof, bof);

  // Fonts of the cell formats, each once.
  for (const CellFormat& f : Formats)
    if (std::find(w.fonts.begin(), w.fonts.end(), f.Font) == w.fonts.end()) w.fonts.push_back(f.Font);
  // BIFF leaves out font number 4. BIFF8 writes four base fonts, numbers 0 to 3, so the first cell
  // font is 5; BIFF5 writes six, 0 to 3, 5 and 6, so it is 7.
  auto fontIndex = [&](const ExcelFont& font) {
    const auto at = std::find(w.fonts.begin(), w.fonts.end(), font);
    if (at == w.fonts.end()) throw XlsError("Font index out of range");
    return static_cast<unsigned>(at - w.fonts.begin()) + (b8 ? 5 : 7);
  };
  // Must agree with the numbers the formats lambda writes. A user format is numbered by its place
  // in Formats, not among the user formats: one at place 2 is 61 even when it is the only one.
  auto formatIndex = [&](std::size_t i) -> unsigned {
    const CellFormat& f = Formats[i];
    if (f.Format == TextFormat::General) return 0;
    if (f.Format == TextFormat::User) return 59 + static_cast<unsigned>(i);
    return 49 + static_cast<unsigned>(f.Format);
  };

  auto window1 = [&] {
    std::string d;
    for (unsigned v : {120u, 120u, 23820u, 15720u, 56u, 0u, 0u, 1u, 600u}) U16(d, v);
    Record(s, kWindow1, d);
  };
  auto formats = [&] {
    std::vector<std::pair<unsigned, std::string>> list = {
        {50, "0.00"}, {51, "#,##0"}, {52, "#,##0.00"}, {53, "0.00%"}, {54, CurrencyFormat(false)},
        {55, CurrencyFormat(true)}, {56, LocaleDateFormat(D_FMT, "%d/%m/%Y")}, {57, LocaleDateFormat(T_FMT, "%H:%M:%S")},
        {58, "@"}};
    // User formats follow the fixed ones, which end at 58, so the two ranges cannot meet.
    for (std::size_t i = 0; i < Formats.size(); ++i)
      if (Formats[i].Format == TextFormat::User) list.emplace_back(59 + i, Formats[i].UserFormat);
    for (const auto& [index, text] : list) Record(s, kFormat, Word(index) + (b8 ? Biff8String(text, 2) : Biff5String(text)));
  };
  // Style XFs 0-14 and the default cell XF 15, then one per cell format.
  auto xfs = [&] {
    // Writes the XFs that do not come from Formats; `font` is a font number, and `cell` tells the
    // default cell XF from the style XFs. The two versions order the fields after the first three
    // words differently.
    auto style = [&](unsigned font, bool cell, unsigned used) {
      std::string d = Word(font) + Word(0) + Word(cell ? 0x0001 : 0xFFF5);
      if (b8) {
        d += Bytes({0x20, 0x00, 0x00, used});
        U32(d, 0);
        U32(d, 0);
        U16(d, 0x20C0);
      } else {
        d += Bytes({0x20, used});
        U32(d, 0x000020C0);
        U32(d, 0);
      }
      Record(s, kXf, d);
    };
    style(0, false, 0);
    for (unsigned font : {1u, 1u, 2u, 2u}) style(font, false, 0xF4);
    for (int i = 0; i < 10; ++i) style(0, false, 0xF4);
    style(0, true, 0);
    // These XFs start at number 16, which WriteString counts on when it adds 16 to a format index.
    for (std::size_t i = 0; i < Formats.size(); ++i) {
      const CellFormat& f = Formats[i];
      const unsigned fmt = formatIndex(i);
      const unsigned prot = (f.Locked ? 1u : 0u) | (f.Hidden ? 2u : 0u);
      // Horizontal alignment takes the lowest bits, wrapping bit 3 and vertical alignment bit 4
      // upwards: 2, wrapped, with vertical 1 gives 2 + 8 + 16 = 26.
      const unsigned align = static_cast<unsigned>(f.Horizontal) | (f.WrapText ? 8u : 0u) |
                             (static_cast<unsigned>(f.Vertical) << 4);
      const bool fill = f.CellColor != xcNoColor;
      const unsigned colour = static_cast<unsigned>(PaletteIndex(f.CellColor));
      // Attributes this format sets: number format, font, alignment, borders, fill, protection.
      const unsigned used = 0x04 | 0x08 | 0x10 | (f.Borders ? 0x20u : 0u) | (fill ? 0x40u : 0u) | 0x80;
      std::string d = Word(fontIndex(f.Font)) + Word(fmt) + Word(prot);
      const unsigned thin = 1;
      const unsigned black = 8;
      if (b8) {
        d += Bytes({align, 0, 0, used});
        // Line styles take four bits each from bit 0, in the order left, right, top, bottom; the
        // colours of left and right follow at bits 16 and 23. A left border alone gives
        // 0x00080001.
        std::uint32_t lines = 0;
        if (f.Borders & cbLeft) lines |= thin | (black << 16);
        if (f.Borders & cbRight) lines |= (thin << 4) | (black << 23);
        if (f.Borders & cbTop) lines |= thin << 8;
        if (f.Borders & cbBottom) lines |= thin << 12;
        if (f.Borders & cbDiag) lines |= 0xC0000000u;
        U32(d, lines);
        // Holds what did not fit above: the colours of top and bottom, the diagonal's colour and
        // style, and the solid fill pattern at bit 26.
        std::uint32_t more = 0;
        if (f.Borders & cbTop) more |= black;
        if (f.Borders & cbBottom) more |= black << 7;
        if (f.Borders & cbDiag) more |= (black << 14) | (thin << 21);
        if (fill) more |= 1u << 26;
        U32(d, more);
        // Two colours of seven bits each, pattern first and background second. Palette index 10
        // gives 0x200A; without a fill, 0x20C0 is 64 and 65 in the same fields.
        U16(d, fill ? (colour | (64u << 7)) : 0x20C0);
      } else {
        d += Bytes({align, used});
        // BIFF5 keeps the bottom border together with the fill and the other three sides in the
        // next field. A bottom border adds 0x10400000. Diagonal borders have no place in this
        // layout.
        std::uint32_t area = fill ? (colour | (64u << 7) | (1u << 16)) : 0x000020C0;
        if (f.Borders & cbBottom) area |= (thin << 22) | (black << 25);
        U32(d, area);
        std::uint32_t lines = 0;
        if (f.Borders & cbTop) lines |= thin | (black << 9);
        if (f.Borders & cbLeft) lines |= (thin << 3) | (black << 16);
        if (f.Borders & cbRight) lines |= (thin << 6) | (black << 23);
        U32(d, lines);
      }
      Record(s, kXf, d);
    }
  };
  auto font = [&](const ExcelFont& f) {
    std::string d;
    // Heights are in twentieths of a point, so size 10 is stored as 200.
    U16(d, static_cast<unsigned>(f.Size * 20));
    U16(d, ((f.Style & xfsItalic) ? 0x02u : 0u) | ((f.Style & xfsStrikeOut) ? 0x08u : 0u));
    U16(d, static_cast<unsigned>(PaletteIndex(f.Color)));
    U16(d, (f.Style & xfsBold) ? 700 : 400);
    U16(d, 0);
    // Indexed by the value of Under, so the order has to follow that enumeration.
    static constexpr unsigned kUnderline[] = {0x00, 0x01, 0x02, 0x21, 0x22};
    d += Bytes({kUnderline[static_cast<int>(f.Under)], 0, static_cast<unsigned>(f.Charset), 0});
    d += b8 ? Biff8String(f.Name, 1) : Biff5String(f.Name);
    Record(s, kFont, d);
  };
  // The base font is repeated to fill the numbers below the first cell font. The repeat counts
  // belong with the 5 and 7 in fontIndex, and w.fonts must keep its order, since the XFs refer to
  // fonts by number.
  auto fonts = [&] {
    for (int i = 0; i < (b8 ? 4 : 6); ++i) font(Font);
    for (const ExcelFont& f : w.fonts) font(f);
  };
  auto styles = [&] {
    // Each pair is a style XF number and the built-in style it stands for; 0x8000 marks the style
    // as built in.
    static constexpr unsigned kBuiltIn[6][2] = {{0, 0}, {1, 3}, {2, 6}, {3, 4}, {4, 7}, {5, 5}};
    for (const auto& st : kBuiltIn) Record(s, kStyle, Word(0x8000 | st[0]) + Bytes({st[1], 0xFF}));
    std::string d = Word(56);
    // The colours are stored red, green, blue and a zero byte, the reverse of what U32 would
    // write. The count before them must match the table.
    for (std::uint32_t c : kPaletteColours) d += Bytes({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0});
    Record(s, kPalette, d);
  };
  auto boundSheets = [&] {
    for (const std::string& name : Sheets) {
      // Taken before the record is appended: its header is four bytes and the position comes first
      // in its data. The zero written there is replaced once NextSheet knows where the sheet
      // starts.
      w.boundSheetPos.push_back(s.size() + 4);
      std::string d;
      U32(d, 0);
      d += Bytes({0, 0});
      d += b8 ? Biff8String(name, 1) : Biff5String(name);
      Record(s, kBoundSheet, d);
    }
  };
  auto externSheet = [&](const std::string& name) {
    const std::string bytes = Utf8ToCp1252(name);
    Record(s, kExternSheet, Bytes({static_cast<unsigned>(bytes.size()), 0x03}) + bytes);
  };

  // The workbook's protection; BIFF8 adds the revision-log pair.
  auto protection = [&](bool revisions) {
    Record(s, kWindowProtect, Word(0));
    Record(s, kProtect, Word((Options & soProtected) ? 1 : 0));
    Record(s, kPassword, Word(0));
    if (!revisions) return;
    Record(s, kProt4Rev, Word(0));
    Record(s, kProt4RevPass, Word(0));
  };
  // The window, the book's switches and the style tables, alike in both versions.
  auto windowAndStyles = [&] {
    window1();
    for (auto [id, v] : {std::pair{kBackup, 0}, {kHideObj, 0}, {kDateMode, 0}, {kPrecision, 1}, {kRefreshAll, 0},
                         {kBookBool, 0}})
      Record(s, id, Word(v));
    formats();
    xfs();
    fonts();
    styles();
  };

  if (b8) {
    std::string who = Word(1) + Bytes({0}) + "X";
    // The user name field has a fixed size, filled up with blanks: 112 bytes in BIFF8 and 32 in
    // BIFF5.
    who.resize(112, ' ');
    Record(s, kWriteAccess, who);
    Record(s, kCodePage, Word(1200));
    Record(s, kDsf, Word(0));
    std::string tabs;
    // Sheets are numbered from 1 here: three sheets give 1, 2, 3.
    for (std::size_t i = 0; i < Sheets.size(); ++i) U16(tabs, static_cast<unsigned>(i + 1));
    Record(s, kTabId, tabs);
    Record(s, kFnGroupCount, Word(14));
    protection(true);
    windowAndStyles();
    Record(s, kUsesElfs, Word(1));
    boundSheets();
    Record(s, kCountry, Word(1) + Word(1));
    // Lies behind the BOUNDSHEET records, so inserting the strings here later does not move their
    // position fields.
    w.sstAt = s.size();
  } else {
    std::string who = Bytes({0});
    who.resize(32, ' ');
    Record(s, kWriteAccess, who);
    Record(s, kCodePage, Word(1252));
    Record(s, kFnGroupCount, Word(14));
    // The count has to equal the number of EXTERNSHEET records that follow, one for each sheet.
    Record(s, kExternCount, Word(static_cast<unsigned>(Sheets.size())));
    for (const std::string& name : Sheets) externSheet(name);
    protection(false);
    windowAndStyles();
    boundSheets();
  }
  // With WriteGlobalData set, the globals stay open for further records until NextSheet is called;
  // otherwise the first sheet begins at once.
  if (!WriteGlobalData) NextSheet();
}

// Writes the records that come before a sheet's cells. NextSheet must have set sheet_ and noted
// the position first, as the BOF written here is where that position points.
void XlsWriter::BeginSheet() {
  const bool b8 = version_ == XlsVersion::Xls97;
  std::string& s = book_->stream;
  std::string bof = Bytes({0x00, b8 ? 0x06u : 0x05u, 0x10, 0x00});
  U16(bof, b8 ? 0 : 3515);
  U16(bof, 1998);
  if (b8) {
    U32(bof, 0);
    U32(bof, 6);
  }
  Record(s, kBof, bof);
  Record(s, kUncalced, Word(0));
  Record(s, kCalcMode, Word(1));
  Record(s, kCalcCount, Word(100));
  Record(s, kRefMode, Word(1));
  Record(s, kIteration, Word(0));
  std::string delta;
  F64(delta, 0.001);
  Record(s, kDelta, delta);
  Record(s, kSaveRecalc, Word(1));
  Record(s, kPrintHeaders, Word(0));
  Record(s, kPrintGridlines, Word(0));
  Record(s, kGridSet, Word(1));
  Record(s, kGuts, std::string(8, '\0'));
  Record(s, kDefaultRowHeight, Word(0) + Word(255));
  Record(s, kCountry, Word(1) + Word(1));
  Record(s, kWsBool, Word(0x04C1));
  Record(s, kHeader, "");
  Record(s, kFooter, "");
  Record(s, kHCenter, Word(0));
  Record(s, kVCenter, Word(0));
  for (auto [id, margin] : {std::pair{kLeftMargin, Page.MarginLeft}, {kRightMargin, Page.MarginRight},
                            {kTopMargin, Page.MarginTop}, {kBottomMargin, Page.MarginBottom}}) {
    // A negative margin writes no record, which leaves the margin to the reading program.
    if (margin < 0) continue;
    std::string d;
    F64(d, margin);
    Record(s, id, d);
  }
  std::string setup;
  unsigned options = 0;
  if (Page.Options & psoLeftToRight) options |= 0x01;
  if (Page.Options & psoPortrait) options |= 0x02;
  if (Page.Options & psoNoColor) options |= 0x08;
  if (Page.Options & psoDraftQuality) options |= 0x10;
  if (Page.Options & psoPrintNotes) options |= 0x20;
  // The record's layout is fixed: eight words, two doubles and the number of copies, 34 bytes
  // together.
  for (unsigned v : {0u, static_cast<unsigned>(Page.ScalingFactor), static_cast<unsigned>(Page.StartingPage), 1u, 1u,
                     options, 51794u, 18u})
    U16(setup, v);
  F64(setup, Page.HeaderMargin);
  F64(setup, Page.FooterMargin);
  U16(setup, static_cast<unsigned>(Page.Copies));
  Record(s, kSetup, setup);
  Record(s, kExternCount, Word(1));
  const std::string name = Utf8ToCp1252(Sheets[static_cast<std::size_t>(sheet_)]);
  Record(s, kExternSheet, Bytes({static_cast<unsigned>(name.size()), 0x02}) + name);
  // Room for the external names of add-in functions (none are written).
  Record(s, 0, std::string(static_cast<std::size_t>(reservedExtnames_), '\0'));
  Record(s, kDefColWidth, Word(8));
  if (b8) {
    std::string d;
    U32(d, 0);
    U32(d, 1);
    U16(d, 0);
    U16(d, 1);
    U16(d, 0);
    Record(s, kDimensions, d);
  }
}

// Writes what follows a sheet's cells, so no cell can be added afterwards. The EOF is left to the
// caller.
void XlsWriter::EndSheet() {
  const bool b8 = version_ == XlsVersion::Xls97;
  std::string& s = book_->stream;
  if (!b8) {
    std::string d;
    for (unsigned v : {120u, 120u, 23820u, 15720u, 56u, 0u, 0u, 1u, 600u}) U16(d, v);
    Record(s, kWindow1, d);
  }
  unsigned flags = 0x06B0 | (sheet_ == 0 ? 0x0200u : 0u);
  if (Options & soGridlines) flags |= 0x0002;
  if (Options & soRowColHeadings) flags |= 0x0004;
  std::string w2 = Word(flags) + Word(0) + Word(0);
  // The record is longer in BIFF8: 18 bytes against 10 in BIFF5.
  if (b8) {
    w2 += Word(64) + Word(0) + Word(0) + Word(0);
    U32(w2, 0);
  } else {
    U32(w2, 0);
  }
  Record(s, kWindow2, w2);
  Record(s, kSelection, Bytes({3}) + Word(0) + Word(0) + Word(0) + Word(1) + Word(0) + Word(0) + Bytes({0, 0}));
}

// Refuses BIFF4, which has one sheet and no globals, and a call beyond the last name in Sheets.
// CloseFile uses it too, for sheets the caller never reached.
void XlsWriter::NextSheet() {
  if (!fileIsOpen() || version_ == XlsVersion::Xls40) throw XlsError("Call to NextSheet without OpenFile");
  if (sheet_ + 1 >= static_cast<int>(Sheets.size())) throw XlsError("Sheet index out of range");
  std::string& s = book_->stream;
  if (sheet_ >= 0) EndSheet();
  // Ends the globals on the first call, when sheet_ is still -1, and the previous sheet on later
  // ones.
  Record(s, kEof, "");
  ++sheet_;
  const std::size_t at = book_->boundSheetPos[static_cast<std::size_t>(sheet_)];
  std::string pos;
  // The stream's present size is where the new sheet's BOF will start, so this comes before
  // BeginSheet. Four bytes replace four, and nothing moves.
  U32(pos, static_cast<std::uint32_t>(s.size()));
  s.replace(at, 4, pos);
  BeginSheet();
}

// Appends one text cell to the current sheet. An empty text writes nothing, not even a blank cell
// with its format.
void XlsWriter::WriteString(int column, int row, std::string_view text, int formatIndex) {
  if (!fileIsOpen()) throw XlsError("Can not write cells when file is closed");
  if (text.empty()) return;
  const std::string cell = "Cell R" + std::to_string(row) + ",C" + std::to_string(column);
  std::string& s = book_->stream;
  // XF 15 is the default cell format, and the caller's formats begin at 16, so format 2 becomes XF
  // 18. BIFF4 cells use XF 0 whatever index is given.
  const unsigned xf = version_ == XlsVersion::Xls40 ? 0u : (formatIndex < 0 ? 15u : 16u + static_cast<unsigned>(formatIndex));
  if (version_ != XlsVersion::Xls97) {
    const std::string bytes = Utf8ToCp1252(text);
    // Measured after conversion, in Windows-1252 bytes, not in the UTF-8 bytes passed in.
    if (bytes.size() > 255) throw XlsError(cell + ": String length more than 255 bytes");
    Record(s, kLabel, Word(static_cast<unsigned>(row)) + Word(static_cast<unsigned>(column)) + Word(xf) +
                          Word(static_cast<unsigned>(bytes.size())) + bytes + std::string(1, '\0'));
    return;
  }
  // The limit is in encoded bytes, so it depends on the width: 32767 characters in Latin-1, but
  // 16383 units once one character needs UTF-16.
  if (EncodeBiff8(text).Units.size() > 32767) throw XlsError(cell + ": String length more than 32767 bytes");
  Workbook& w = *book_;
  // The next free index is offered and kept only when the text is new. Writing "a", "b", "a"
  // stores the indexes 0, 1, 0, with two strings and three uses.
  auto [it, added] = w.stringIndex.try_emplace(std::string(text), static_cast<std::uint32_t>(w.strings.size()));
  if (added) w.strings.emplace_back(text);
  ++w.stringUses;
  std::string d = Word(static_cast<unsigned>(row)) + Word(static_cast<unsigned>(column)) + Word(xf);
  U32(d, it->second);
  Record(s, kLabelSst, d);
}

// Does nothing when no file is open, so calling it twice is allowed. After a failure to store the
// file the writer is closed all the same.
void XlsWriter::CloseFile() {
  if (!fileIsOpen()) return;
  Workbook& w = *book_;
  if (version_ == XlsVersion::Xls40) {
    std::string& s = w.stream;
    Record(s, kWindow1, Bytes({0x78, 0x00, 0x2D, 0x00, 0x32, 0x19, 0xBD, 0x15, 0x00, 0x00}));
    unsigned flags = 0x00B0;
    if (Options & soGridlines) flags |= 0x0002;
    if (Options & soRowColHeadings) flags |= 0x0004;
    std::string w2 = Word(flags) + Word(0) + Word(0);
    U32(w2, 0);
    Record(s, kWindow2, w2);
    Record(s, kEof, "");
    std::ofstream out(w.path, std::ios::binary | std::ios::trunc);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    out.close();
    // Read before the workbook is released, as w and s refer into it. The writer is closed before
    // the throw, so the destructor does not try again.
    const bool ok = static_cast<bool>(out);
    book_.reset();
    sheet_ = -1;
    if (!ok) throw XlsError("Cannot write file \"" + FileName + "\"");
    return;
  }
  while (sheet_ + 1 < static_cast<int>(Sheets.size())) NextSheet();
  // By now each sheet in Sheets has been begun, unused ones without cells, so all positions are
  // filled in. Only the last sheet still needs its ending.
  EndSheet();
  if (version_ == XlsVersion::Xls97) {
    // The shared strings go into the globals; the sheets move behind them.
    std::string sst;
    std::string data;
    U32(data, w.stringUses);
    U32(data, static_cast<std::uint32_t>(w.strings.size()));
    std::uint16_t id = kSst;
    // Only the first piece is the SST record; each later one is a CONTINUE. They gather in a
    // separate string because their total size is needed below.
    auto flush = [&] {
      Record(sst, id, data);
      data.clear();
      id = kContinue;
    };
    const std::size_t limit = maxBuffSize();
    for (const std::string& text : w.strings) {
      const Biff8Text t = EncodeBiff8(text);
      // Keeps a text's length and flag in one record, with at least one byte to spare; only the
      // characters may be divided.
      if (data.size() + 4 > limit) flush();
      U16(data, static_cast<unsigned>(t.Count));
      U8(data, t.Wide ? 1 : 0);
      const std::size_t unit = t.Wide ? 2 : 1;
      std::size_t done = 0;
      while (done < t.Units.size()) {
        // Rounds down to whole units, so a UTF-16 unit is never split: with three bytes left, a
        // wide text puts in two.
        std::size_t room = (limit - data.size()) / unit * unit;
        if (room == 0) {
          flush();
          U8(data, t.Wide ? 1 : 0);  // a text that goes on repeats its flag
          room = (limit - data.size()) / unit * unit;
        }
        const std::size_t n = std::min(room, t.Units.size() - done);
        data.append(t.Units, done, n);
        done += n;
      }
    }
    // Writes the last piece, and with no strings at all still an SST record holding the two
    // counts.
    flush();
    w.stream.insert(w.sstAt, sst);
    for (std::size_t at : w.boundSheetPos) {
      const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(w.stream[at + i])); };
      std::string pos;
      // Each sheet now starts later by the length of the inserted records: with 300 bytes of
      // strings, a position of 2000 becomes 2300. The bytes are read as unsigned, since a negative
      // char would spoil the higher bits.
      U32(pos, (b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24)) + static_cast<std::uint32_t>(sst.size()));
      w.stream.replace(at, 4, pos);
    }
  }
  Record(w.stream, kEof, "");
  // Taken out of the writer before storing, so it counts as closed even if WriteStream throws, and
  // a later OpenFile starts again before the first sheet.
  std::unique_ptr<Workbook> done = std::move(book_);
  sheet_ = -1;
  done->document->WriteStream(version_ == XlsVersion::Xls97 ? "Workbook" : "Book", done->stream);
}

}  // namespace zorv::xls
