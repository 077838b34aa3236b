// Metafiles and Windows spool files written record by record at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::test {

inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
inline std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

// One record: type, size, body (padded to 4 bytes).
inline std::string EmfRecord(std::uint32_t type, std::string body) {
  body.append((4 - body.size() % 4) % 4, '\0');
  std::string r;
  Put32(r, type);
  Put32(r, static_cast<std::uint32_t>(8 + body.size()));
  return r + body;
}

inline std::string Ints(std::initializer_list<std::int32_t> values) {
  std::string s;
  for (std::int32_t v : values) Put32(s, static_cast<std::uint32_t>(v));
  return s;
}

inline std::string EmfFont(std::uint32_t handle, std::int32_t height, const std::u16string& face) {
  std::string body = Ints({static_cast<std::int32_t>(handle), height, 0, 0, 0, 400});
  body.append(8, '\0');  // italic .. pitch and family
  for (std::size_t i = 0; i < 32; ++i) Put16(body, i < face.size() ? face[i] : 0);
  return EmfRecord(82, body);
}
inline std::string EmfSelect(std::uint32_t handle) { return EmfRecord(37, Ints({static_cast<std::int32_t>(handle)})); }
inline std::string EmfBrush(std::uint32_t handle, std::uint32_t style, std::uint32_t colour) {
  return EmfRecord(39, Ints({static_cast<std::int32_t>(handle), static_cast<std::int32_t>(style),
                             static_cast<std::int32_t>(colour), 0}));
}
inline std::string EmfBkMode(std::uint32_t mode) { return EmfRecord(18, Ints({static_cast<std::int32_t>(mode)})); }
// A four-point polygon over a rectangle, with that rectangle as its bounds.
inline std::string EmfPolygon16(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  std::string body = Ints({l, t, r, b, 4});
  for (auto [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}}) {
    Put16(body, static_cast<std::uint16_t>(x));
    Put16(body, static_cast<std::uint16_t>(y));
  }
  return EmfRecord(86, body);
}
inline std::string EmfBitBlt(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
  // The record's bounds wrap as 32-bit values would; the filter reads only
  // the destination fields.
  const auto edge = [](std::int32_t origin, std::int32_t extent) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + static_cast<std::uint32_t>(extent));
  };
  std::string body = Ints({x, y, edge(x, cx), edge(y, cy), x, y, cx, cy, 0xCC0020, 0, 0});
  body.append(60, '\0');
  return EmfRecord(76, body);
}
// EXTTEXTOUTW at (x, y), with a spacing array; `options` 0x10 for glyph indexes.
inline std::string EmfTextW(std::int32_t x, std::int32_t y, const std::u16string& text, std::uint32_t options = 0) {
  const std::uint32_t n = static_cast<std::uint32_t>(text.size());
  const std::uint32_t textBytes = (n * 2 + 3) / 4 * 4;
  std::string body = Ints({0, 0, 0, 0, 1, 0x3F800000, 0x3F800000, x, y, static_cast<std::int32_t>(n), 76,
                           static_cast<std::int32_t>(options), 0, 0, 0, 0, static_cast<std::int32_t>(76 + textBytes)});
  for (char16_t c : text) Put16(body, c);
  body.append(textBytes - n * 2, '\0');
  for (std::uint32_t i = 0; i < n; ++i) Put32(body, 50);
  return EmfRecord(84, body);
}
// SMALLTEXTOUT of 8-bit characters without a clipping rectangle.
inline std::string EmfSmallText(std::int32_t x, std::int32_t y, const std::string& text) {
  std::string body = Ints({x, y, static_cast<std::int32_t>(text.size()), 0x300, 1, 0x3F800000, 0x3F800000});
  return EmfRecord(108, body + text);
}

// A metafile of an A4 page (frame in hundredths of a millimetre, bounds and
// device in pixels at 300 dpi) holding the records.
inline std::string Metafile(const std::vector<std::string>& records) {
  std::string body;
  for (const std::string& r : records) body += r;
  auto header = [&](std::uint32_t bytes, std::uint32_t count) {
    std::string h = Ints({0, 0, 2479, 3507, 0, 0, 21000, 29700, 0x464D4520, 0x10000,
                          static_cast<std::int32_t>(bytes), static_cast<std::int32_t>(count)});
    Put16(h, 4);
    Put16(h, 0);
    h += Ints({0, 0, 0, 2480, 3508, 210, 297});
    return EmfRecord(1, h);
  };
  const std::string eof = EmfRecord(14, Ints({0, 16, 20}));
  const std::size_t headerSize = header(0, 0).size();
  return header(static_cast<std::uint32_t>(headerSize + body.size() + eof.size()),
                static_cast<std::uint32_t>(records.size() + 2)) +
         body + eof;
}

// A Windows spool file: its header, then one metafile record a page.
inline std::string SpoolFile(const std::vector<std::string>& pages) {
  std::string s;
  Put32(s, 0x10000);
  Put32(s, 16);
  Put32(s, 0);
  Put32(s, 0);
  for (const std::string& page : pages) {
    Put32(s, 0x0C);
    Put32(s, static_cast<std::uint32_t>(page.size()));
    s += page;
  }
  return s;
}

// A page with a line of text under a white box drawn over it.
inline std::string TextPageUnderWhiteBox(const std::u16string& text) {
  return Metafile({EmfFont(1, -100, u"Arial"), EmfSelect(1), EmfTextW(300, 400, text), EmfBrush(2, 0, 0xFFFFFF),
                   EmfSelect(2), EmfPolygon16(250, 380, 1800, 560)});
}

}  // namespace zorv::test
