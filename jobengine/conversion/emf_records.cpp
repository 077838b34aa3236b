#include "jobengine/conversion/emf_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zorv {
namespace {

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrSetBkMode = 18;
constexpr std::uint32_t kEmrSelectObject = 37;
constexpr std::uint32_t kEmrCreateBrushIndirect = 39;
constexpr std::uint32_t kEmrRectangle = 43;
constexpr std::uint32_t kEmrBitBlt = 76;
constexpr std::uint32_t kEmrExtTextOutA = 83;
constexpr std::uint32_t kEmrExtTextOutW = 84;
constexpr std::uint32_t kEmrPolygon16 = 86;
constexpr std::uint32_t kEmrSmallTextOut = 108;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kSpoolVersion = 0x00010000;
constexpr std::uint32_t kTransparent = 1;
constexpr std::uint32_t kGlyphIndex = 0x10;
constexpr std::uint32_t kNoClipRect = 0x100;
constexpr std::uint32_t kSmallChars = 0x200;
// The longest text a small text record may give (its buffer's size).
constexpr std::size_t kSmallTextLimit = 255;
// Where a rewritten text record's characters begin: head, bounds, mode,
// scales, and the text fields up to the spacing offset.
constexpr std::uint32_t kTextOffset = 76;

std::uint32_t U32(std::string_view d, std::size_t at) {
  unsigned char b[4];
  std::memcpy(b, d.data() + at, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::int32_t I32(std::string_view d, std::size_t at) { return static_cast<std::int32_t>(U32(d, at)); }

void Put32(std::string& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(b, 4);
}
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A plain text record: the characters at the reference point, no spacing
// array, no clipping or opaque box. `wide`: 16-bit characters.
std::string PlainTextRecord(std::string_view bounds16, std::uint32_t graphicsMode, std::string_view scales8,
                            std::int32_t x, std::int32_t y, std::string_view chars, std::uint32_t count, bool wide) {
  std::string r;
  Put32(r, wide ? kEmrExtTextOutW : kEmrExtTextOutA);
  Put32(r, 0);
  r.append(bounds16);
  Put32(r, graphicsMode);
  r.append(scales8);
  Put32(r, static_cast<std::uint32_t>(x));
  Put32(r, static_cast<std::uint32_t>(y));
  Put32(r, count);
  Put32(r, kTextOffset);
  Put32(r, 0);                        // options
  for (int i = 0; i < 4; ++i) Put32(r, 0);  // rectangle
  Put32(r, 0);                        // no spacing array
  r.append(chars);
  r.append((4 - r.size() % 4) % 4, '\0');
  Set32(r, 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

std::u16string Utf16Of(std::string_view bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return s;
}
std::string BytesOf(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// An EXTTEXTOUT record with characters redrawn plainly; nullopt when its
// text lies outside the record.
std::optional<std::string> RewriteExtTextOut(std::string_view rec, bool wide, const EmfFilterState& state) {
  const std::uint32_t count = U32(rec, 44);
  const std::uint32_t offset = U32(rec, 48);
  const std::uint64_t length = static_cast<std::uint64_t>(count) * (wide ? 2 : 1);
  if (offset < 8 || offset > rec.size() || length > rec.size() - offset) return std::nullopt;
  std::string chars(rec.substr(offset, static_cast<std::size_t>(length)));
  if (wide && (U32(rec, 52) & kGlyphIndex)) chars = BytesOf(GlyphIndexesToText(Utf16Of(chars), state.NonPostScriptHead));
  return PlainTextRecord(rec.substr(8, 16), U32(rec, 24), rec.substr(28, 8), I32(rec, 36), I32(rec, 40), chars, count,
                         wide);
}

// A small text record as a plain 8-bit text record; nullopt when it is cut short.
std::optional<std::string> RewriteSmallTextOut(std::string_view rec, const EmfFilterState& state) {
  const std::uint32_t count = U32(rec, 16);
  const std::uint32_t options = U32(rec, 20);
  const std::size_t head = (options & kNoClipRect) ? 36 : 52;
  if (rec.size() < head) return std::nullopt;
  const std::uint64_t length = static_cast<std::uint64_t>(count) * ((options & kSmallChars) ? 1 : 2);
  // The characters end where the record's padding to 4 bytes begins.
  const std::size_t padding = (4 - length % 4) % 4;
  if (length + padding > rec.size() - head) return std::nullopt;
  const std::size_t end = rec.size() - padding;
  std::string text(rec.substr(end - static_cast<std::size_t>(length), static_cast<std::size_t>(length)));
  std::string bytes;
  for (char c : text)
    if (c != '\0') bytes += c;
  bytes = FixHighCharacters(bytes);
  if (options & kGlyphIndex) {
    std::u16string wide(bytes.begin(), bytes.end());
    for (char16_t& c : wide) c = static_cast<unsigned char>(c);
    wide = GlyphIndexesToText(wide, state.NonPostScriptHead);
    bytes.clear();
    for (char16_t c : wide) bytes += static_cast<char>(c & 0xFF);
  }
  if (bytes.size() > kSmallTextLimit) bytes.resize(kSmallTextLimit);
  const std::string zeroBounds(16, '\0');
  return PlainTextRecord(zeroBounds, U32(rec, 24), rec.substr(28, 8), I32(rec, 8), I32(rec, 12), bytes,
                         static_cast<std::uint32_t>(bytes.size()), false);
}

// The last unit a run of `extent` units from `origin` covers; a record's
// extreme values stay within the coordinate range instead of overflowing.
std::int32_t FarEdge(std::int32_t origin, std::int32_t extent) {
  const std::int64_t edge = static_cast<std::int64_t>(origin) + extent - 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
}

std::string RectangleRecord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  std::string out;
  Put32(out, kEmrRectangle);
  Put32(out, 24);
  for (std::int32_t v : {l, t, r, b}) Put32(out, static_cast<std::uint32_t>(v));
  return out;
}

std::string TransparentBackground() {
  std::string out;
  Put32(out, kEmrSetBkMode);
  Put32(out, 12);
  Put32(out, kTransparent);
  return out;
}

}  // namespace

EmfDataKind DetectEmfData(std::string_view data) {
  if (data.size() >= 88 && U32(data, 0) == kEmrHeader && U32(data, 40) == kEmfSignature) return EmfDataKind::Metafile;
  if (data.size() >= 16 && U32(data, 0) == kSpoolVersion && U32(data, 4) >= 8 && U32(data, 4) <= data.size())
    return EmfDataKind::SpoolFile;
  return EmfDataKind::None;
}

EmfWalk WalkEmfSpool(std::string_view data) {
  EmfWalk walk;
  const std::uint64_t end = data.size();
  if (end < 8) {
    walk.Damaged = true;
    return walk;
  }
  // The header's size is the offset of the second record; every later size
  // counts the data after a record's 8-byte head.
  std::uint64_t position = 0;
  std::uint64_t size = U32(data, 4);
  if (size == 0) walk.Damaged = true;
  while (!walk.Damaged && position + size < end) {
    const std::uint64_t next = position + size;
    if (end - next < 12) {
      walk.Damaged = true;  // a record head cut off
      break;
    }
    const std::uint32_t dataSize = U32(data, next + 4);
    const std::uint64_t start = next + 8;
    if (dataSize == 0 || dataSize > end - start) {
      walk.Damaged = true;
      break;
    }
    if (U32(data, start) == kEmrHeader)
      walk.Pages.push_back(data.substr(static_cast<std::size_t>(start), dataSize));
    position = start;
    size = dataSize;
  }
  return walk;
}

FilteredMetafile FilterEmfRecords(std::string_view m, EmfFilterState& state) {
  FilteredMetafile out;
  std::string& b = out.Bytes;
  b.reserve(m.size() + 64);
  std::size_t headerAt = std::string::npos;
  std::uint32_t records = 0;
  std::size_t p = 0;
  while (p < m.size()) {
    if (m.size() - p < 8) {
      out.Damaged = true;
      break;
    }
    const std::uint32_t type = U32(m, p);
    const std::uint32_t size = U32(m, p + 4);
    if (size < 8 || size % 4 != 0 || size > m.size() - p) {
      out.Damaged = true;
      break;
    }
    const std::string_view rec = m.substr(p, size);
    p += size;
    auto emit = [&](std::string_view r) {
      b.append(r);
      ++records;
    };
    switch (type) {
      case kEmrHeader:
        if (size >= 88) {
          for (int i = 0; i < 4; ++i) state.PageBounds[i] = I32(rec, 8 + 4 * i);
          headerAt = b.size();
        }
        emit(rec);
        emit(TransparentBackground());
        continue;
      case kEmrBitBlt:
        if (size >= 40) {
          const std::int32_t x = I32(rec, 24), y = I32(rec, 28), cx = I32(rec, 32), cy = I32(rec, 36);
          if (cy == 1 || cx == 1) {
            emit(RectangleRecord(x, y, FarEdge(x, cx), FarEdge(y, cy)));
            continue;
          }
        }
        break;
      case kEmrSetBkMode:
        if (size >= 12 && U32(rec, 8) != kTransparent) {
          emit(TransparentBackground());
          continue;
        }
        break;
      case kEmrCreateBrushIndirect:
        if (size >= 24 && U32(rec, 8) < 256)
          state.Brushes[U32(rec, 8)] = (U32(rec, 12) == 0 && (U32(rec, 16) & 0xFFFFFF) == 0xFFFFFF) ? 1 : -1;
        break;
      case kEmrSelectObject:
        if (size >= 12 && U32(rec, 8) < 256) {
          const std::int8_t entry = state.Brushes[U32(rec, 8)];
          if (entry != 0) state.WhiteBrushSelected = entry > 0;
        }
        break;
      case kEmrPolygon16:
        if (size >= 24) {
          bool pageSized = true;
          for (int i = 0; i < 4; ++i) pageSized = pageSized && I32(rec, 8 + 4 * i) == state.PageBounds[i];
          if (pageSized || state.WhiteBrushSelected) continue;
        }
        break;
      case kEmrExtTextOutA:
      case kEmrExtTextOutW:
        if (size >= kTextOffset && U32(rec, 44) > 0) {
          auto plain = RewriteExtTextOut(rec, type == kEmrExtTextOutW, state);
          if (plain) emit(*plain);
          continue;  // text that lies outside its record is not drawn
        }
        break;
      case kEmrSmallTextOut:
        if (size >= 36 && U32(rec, 16) > 0) {
          auto plain = RewriteSmallTextOut(rec, state);
          if (plain) emit(*plain);
          continue;
        }
        break;
      default:
        break;
    }
    emit(rec);
    if (type == kEmrEof) break;
  }
  // The header counts what the metafile now holds.
  if (headerAt != std::string::npos) {
    Set32(b, headerAt + 48, static_cast<std::uint32_t>(b.size()));
    Set32(b, headerAt + 52, records);
  }
  return out;
}

std::optional<EmfFrame> EmfFrameOf(std::string_view m) {
  if (m.size() < 88 || U32(m, 0) != kEmrHeader) return std::nullopt;
  EmfFrame f{I32(m, 24), I32(m, 28), I32(m, 32), I32(m, 36)};
  if (f.Right <= f.Left || f.Bottom <= f.Top) return std::nullopt;
  return f;
}

std::u16string GlyphIndexesToText(std::u16string text, bool nonPostScriptHead) {
  for (char16_t& c : text) {
    if (nonPostScriptHead) {
      if (c < 228) c = static_cast<char16_t>(c + 28);
    } else if (c < 227) {
      c = static_cast<char16_t>(c + 29);
    }
    if (c == 207) c = 45;
    else if (c == 211) c = 145;
    else if (c == 212) c = 146;
  }
  return text;
}

std::string FixHighCharacters(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) == 172) c = static_cast<char>(128);
  return text;
}

}  // namespace zorv
