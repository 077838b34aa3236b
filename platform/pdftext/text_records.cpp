// The exact-colour text device: MuPDF's structured text keeps colours only
// as truncated 8-bit values, so glyphs are taken from the drawing calls
// themselves and grouped into runs here as they come.
#include "platform/pdftext/text_records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>

#include "platform/pdftext/host.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/page_workers.h"

namespace zorv::pdftext {
namespace {

struct Glyph {
  float ox, oy;    // origin on the baseline
  float ax, ay;    // advance vector
  float size;      // em height on the page
  fz_rect box;     // ascender to descender, origin to advance
  int rgb[3];
  char32_t chars[4];
  int charCount;
};

// Identity of a text object beyond its address, which MuPDF may reuse.
struct TextStamp {
  const fz_text* text = nullptr;
  float x = 0, y = 0;
  int gid = 0;
  fz_matrix ctm{};
  bool operator==(const TextStamp& o) const {
    return text == o.text && x == o.x && y == o.y && gid == o.gid && std::memcmp(&ctm, &o.ctm, sizeof ctm) == 0;
  }
};

// The length of (x, y); exact without the square root when the vector lies
// on an axis, as upright text has it.
float Length(float x, float y) {
  if (y == 0) return std::fabs(x);
  if (x == 0) return std::fabs(y);
  return std::hypot(x, y);
}

bool IsBlankGlyph(const Glyph& g) {
  for (int i = 0; i < g.charCount; ++i)
    if (g.chars[i] != ' ' && g.chars[i] != 0xA0 && g.chars[i] != '\t') return false;
  return true;
}

// fz_union_rect, which the compiler cannot inline from the library: a box
// that is not valid adds nothing, an infinite one takes all.
fz_rect UnionRect(fz_rect a, const fz_rect& b) {
  if (!(b.x0 <= b.x1 && b.y0 <= b.y1)) return a;
  if (!(a.x0 <= a.x1 && a.y0 <= a.y1)) return b;
  if (fz_is_infinite_rect(a)) return a;
  if (fz_is_infinite_rect(b)) return b;
  if (a.x0 > b.x0) a.x0 = b.x0;
  if (a.y0 > b.y0) a.y0 = b.y0;
  if (a.x1 < b.x1) a.x1 = b.x1;
  if (a.y1 < b.y1) a.y1 = b.y1;
  return a;
}

struct Run {
  std::string text;
  fz_rect box = fz_empty_rect;
  int rgb[3] = {0, 0, 0};
  float size = 0;
  float dx = 1, dy = 0;      // baseline direction
  float penX = 0, penY = 0;  // where the next glyph would start
};

// A page's glyphs grouped into records in the order they are drawn. Only
// the last glyph is held, for further characters of it (a ligature): kept
// whole, the glyphs of a page of 60 lines came to some 300 KB of fresh
// memory, whose first touch cost more than reading the page.
class RecordBuilder {
 public:
  // Where the page's box lies: records are placed from its top left.
  void SetBounds(fz_rect bounds) { bounds_ = bounds; }

  // The next glyph, to be filled in; the one before it joins the records.
  Glyph& Next() {
    if (held_) Add(last_);
    held_ = true;
    last_ = Glyph();
    return last_;
  }

  // A further character of the last glyph.
  void AddCharacter(char32_t c) {
    if (held_ && last_.charCount < 4) last_.chars[last_.charCount++] = c;
  }

  PageRecords Finish() {
    if (held_) Add(last_);
    held_ = false;
    Close();
    return std::move(records_);
  }

 private:
  void Add(const Glyph& g) {
    const float length = Length(g.ax, g.ay);
    const float gdx = length > 0 ? g.ax / length : 1.0f, gdy = length > 0 ? g.ay / length : 0.0f;
    const bool blank = IsBlankGlyph(g);
    bool joins = false;
    float along = 0;
    if (open_ && g.rgb[0] == run_.rgb[0] && g.rgb[1] == run_.rgb[1] && g.rgb[2] == run_.rgb[2] &&
        std::fabs(g.size - run_.size) <= 0.05f * run_.size && gdx * run_.dx + gdy * run_.dy > 0.99f) {
      const float ox = g.ox - run_.penX, oy = g.oy - run_.penY;
      along = ox * run_.dx + oy * run_.dy;
      const float across = -ox * run_.dy + oy * run_.dx;
      joins = std::fabs(across) <= 0.25f * run_.size && along >= -0.5f * run_.size && along <= 1.0f * run_.size;
    }
    if (!joins) {
      Close();
      run_ = Run();
      std::copy(g.rgb, g.rgb + 3, run_.rgb);
      run_.size = g.size;
      run_.dx = gdx;
      run_.dy = gdy;
      open_ = true;
    } else if (along > 0.12f * run_.size && !run_.text.empty() && run_.text.back() != ' ' && !blank) {
      run_.text.push_back(' ');
    }
    for (int i = 0; i < g.charCount; ++i) {
      const char32_t c = g.chars[i];
      if (c >= 0x20 && c < 0x7F) run_.text.push_back(static_cast<char>(c));
      else Host().AppendPrintableUtf8(run_.text, c == 0xA0 || c == '\t' ? U' ' : c);
    }
    if (!blank) run_.box = UnionRect(run_.box, g.box);
    run_.penX = g.ox + g.ax;
    run_.penY = g.oy + g.ay;
  }

  void Close() {
    if (!open_) return;
    open_ = false;
    std::size_t first = run_.text.find_first_not_of(' ');
    if (first == std::string::npos || fz_is_empty_rect(run_.box)) return;
    std::size_t last = run_.text.find_last_not_of(' ');
    TextRecord r;
    r.Text = run_.text.substr(first, last - first + 1);
    r.Left = static_cast<int>(std::lround((run_.box.x0 - bounds_.x0) * kRecordUnitsPerPoint));
    r.Top = static_cast<int>(std::lround((run_.box.y0 - bounds_.y0) * kRecordUnitsPerPoint));
    r.Right = static_cast<int>(std::lround((run_.box.x1 - bounds_.x0) * kRecordUnitsPerPoint));
    r.Bottom = static_cast<int>(std::lround((run_.box.y1 - bounds_.y0) * kRecordUnitsPerPoint));
    r.Red = run_.rgb[0];
    r.Green = run_.rgb[1];
    r.Blue = run_.rgb[2];
    records_.push_back(std::move(r));
  }

  fz_rect bounds_ = fz_empty_rect;
  PageRecords records_;
  Run run_;
  bool open_ = false;
  Glyph last_{};
  bool held_ = false;
};

struct RecordDevice {
  fz_device super;
  RecordBuilder* records;
  TextStamp lastFilled;
};

TextStamp StampOf(const fz_text* text, fz_matrix ctm) {
  TextStamp s;
  s.text = text;
  s.ctm = ctm;
  if (text->head && text->head->len > 0) {
    s.x = text->head->items[0].x;
    s.y = text->head->items[0].y;
    s.gid = text->head->items[0].gid;
  }
  return s;
}

void AddText(fz_context* ctx, RecordDevice* dev, const fz_text* text, fz_matrix ctm, const int rgb[3]) {
  for (fz_text_span* span = text->head; span; span = span->next) {
    float ascender = fz_font_ascender(ctx, span->font);
    float descender = fz_font_descender(ctx, span->font);
    if (!(ascender > 0.4f && ascender < 1.5f)) ascender = 0.8f;
    if (!(descender <= -0.1f && descender > -0.6f)) descender = -0.2f;  // subset fonts often carry none
    // The glyph matrix differs from glyph to glyph only in its origin: the
    // rest is worked out once a span, in the terms fz_concat uses.
    fz_matrix shape = span->trm;
    shape.e = shape.f = 0;
    shape = fz_concat(shape, ctm);
    float size = Length(shape.c, shape.d);
    if (size <= 0) size = Length(shape.a, shape.b);
    const float ux = shape.c, uy = shape.d;  // one em up the glyph
    const float downX = ux * descender, upX = ux * ascender, downY = uy * descender, upY = uy * ascender;
    // Rounded addition never turns an order round, so the smallest of the
    // four corners' sums is the sum of the smallest terms, to the bit.
    const float lowX = std::min(downX, upX), highX = std::max(downX, upX);
    const float lowY = std::min(downY, upY), highY = std::max(downY, upY);
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.ucs < 0) continue;  // a further glyph of the same character
      if (item.gid < 0) {          // a further character of the same glyph
        dev->records->AddCharacter(static_cast<char32_t>(item.ucs));
        continue;
      }
      const float advance = fz_advance_glyph(ctx, span->font, item.gid, 0);
      Glyph& g = dev->records->Next();
      g.ox = item.x * ctm.a + item.y * ctm.c + ctm.e;
      g.oy = item.x * ctm.b + item.y * ctm.d + ctm.f;
      g.ax = shape.a * advance;
      g.ay = shape.b * advance;
      g.size = size;
      const float endX = g.ox + g.ax, endY = g.oy + g.ay;
      g.box = {std::min(g.ox, endX) + lowX, std::min(g.oy, endY) + lowY, std::max(g.ox, endX) + highX,
               std::max(g.oy, endY) + highY};
      g.rgb[0] = rgb[0];
      g.rgb[1] = rgb[1];
      g.rgb[2] = rgb[2];
      g.chars[0] = static_cast<char32_t>(item.ucs);
      g.charCount = 1;
    }
  }
}

void ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params, int rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (!cs || !color) return;
  float out[3] = {0, 0, 0};
  fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), out, nullptr, params);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<int>(std::clamp(std::lround(out[i] * 255.0f), 0L, 255L));
}

void FillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs, const float* color,
              float, fz_color_params params) {
  auto* dev = reinterpret_cast<RecordDevice*>(d);
  int rgb[3];
  ToRgb(ctx, cs, color, params, rgb);
  dev->lastFilled = StampOf(text, ctm);
  AddText(ctx, dev, text, ctm, rgb);
}

// Outlined text counts in its stroke colour, unless the same text was also
// filled; clipping and invisible text count in black.
void StrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float, fz_color_params params) {
  auto* dev = reinterpret_cast<RecordDevice*>(d);
  if (dev->lastFilled == StampOf(text, ctm)) return;
  int rgb[3];
  ToRgb(ctx, cs, color, params, rgb);
  AddText(ctx, dev, text, ctm, rgb);
}

void OtherText(fz_context* ctx, RecordDevice* dev, const fz_text* text, fz_matrix ctm) {
  if (dev->lastFilled == StampOf(text, ctm)) return;
  const int black[3] = {0, 0, 0};
  dev->lastFilled = StampOf(text, ctm);
  AddText(ctx, dev, text, ctm, black);
}

void ClipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}
void ClipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm, fz_rect) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}
void IgnoreText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}

struct PageOutcome {
  PageRecords records;
  std::string text;          // the page's lines of the records file, when asked for
  std::string failure;       // why the page ended early: it keeps what was read before
  std::string warnings;      // MuPDF's, while the page was read
  std::exception_ptr error;  // the page could not be loaded at all
};

PageOutcome ReadPage(MupdfDocument& doc, int index) {
  PageOutcome outcome;
  try {
    fz_context* ctx = doc.context();
    MupdfPage page(doc, index);
    RecordBuilder records;
    fz_device* device = nullptr;
    int failed = 0;
    fz_var(device);
    fz_var(failed);
    fz_var(records);
    fz_try(ctx) {
      records.SetBounds(fz_bound_page(ctx, page.get()));
      auto* dev = reinterpret_cast<RecordDevice*>(fz_new_device_of_size(ctx, sizeof(RecordDevice)));
      device = &dev->super;
      dev->records = &records;
      dev->lastFilled = TextStamp();
      dev->super.fill_text = FillText;
      dev->super.stroke_text = StrokeText;
      dev->super.clip_text = ClipText;
      dev->super.clip_stroke_text = ClipStrokeText;
      dev->super.ignore_text = IgnoreText;
      fz_run_page(ctx, page.get(), device, fz_identity, nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) { fz_drop_device(ctx, device); }
    fz_catch(ctx) { failed = 1; }
    if (failed) outcome.failure = "page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx) + "\n";
    outcome.records = records.Finish();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.warnings = doc.TakeWarnings();
  return outcome;
}

// Warnings kept as one collector would keep them: lines are added until the
// text reaches 64 KiB.
void AppendWarnings(std::string& into, const std::string& lines) {
  std::size_t at = 0;
  while (at < lines.size() && into.size() < 64 * 1024) {
    std::size_t end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end + 1;
    into.append(lines, at, end - at);
    at = end;
  }
}

// Every page read by up to `threads` threads (0: as many as pay off);
// `finish` runs on the thread that read the page, while its records are
// still in that core's cache. The warnings of opening go to `openWarnings`.
std::vector<PageOutcome> ReadAllPages(const std::string& pdfPath, const std::string& password, int threads,
                                      std::string& openWarnings, void (*finish)(PageOutcome&, int)) {
  MupdfDocument doc(pdfPath, password);
  openWarnings = doc.TakeWarnings();
  std::vector<PageOutcome> outcomes(static_cast<std::size_t>(doc.pageCount()));
  ForEachPage(doc, pdfPath, password, threads > 0 ? threads : PageThreads(doc.pageCount()),
              [&](MupdfDocument& own, int index) {
                PageOutcome& page = outcomes[static_cast<std::size_t>(index)];
                page = ReadPage(own, index);
                if (finish) finish(page, index);
              });
  return outcomes;
}

// Hands each page to `take` in page order, and the failures and warnings as
// one thread reading page after page has them. A page that could not be
// loaded at all throws, with the failures before it told.
template <typename Take>
void CollectPages(std::vector<PageOutcome>& outcomes, std::string mupdfWarnings, std::string* warnings, Take take) {
  std::string failures;
  for (PageOutcome& page : outcomes) {
    if (page.error) {
      if (warnings) *warnings += failures;
      std::rethrow_exception(page.error);
    }
    failures += page.failure;
    AppendWarnings(mupdfWarnings, page.warnings);
    take(page);
  }
  if (warnings) *warnings += failures + mupdfWarnings;
}

// One page's part of the records file.
void AppendPageRecords(std::string& out, int pageNumber, const PageRecords& records) {
  std::size_t size = 16;
  for (const TextRecord& r : records) size += 48 + r.Text.size();
  out.reserve(out.size() + size);
  // A line's head is put together on the stack and added in one piece.
  char head[160];
  char* const end = head + sizeof head;
  auto put = [](char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); };
  auto number = [end](char* at, int value) { return std::to_chars(at, end, value).ptr; };
  char* at = put(head, "PAGE:");
  at = number(at, pageNumber);
  at = put(at, "\r\n");
  out.append(head, at);
  for (const TextRecord& r : records) {
    at = put(head, "REC(");
    at = put(number(at, r.Left), ",");
    at = put(number(at, r.Top), ",");
    at = put(number(at, r.Right), ",");
    at = put(number(at, r.Bottom), "):RGB(");
    at = put(number(at, r.Red), ",");
    at = put(number(at, r.Green), ",");
    at = put(number(at, r.Blue), "):");
    out.append(head, at);
    out += r.Text;
    out.append("\r\n", 2);
  }
}

}  // namespace

std::vector<PageRecords> ExtractTextRecords(const std::string& pdfPath, const std::string& password,
                                            std::string* warnings, int threads) {
  std::string openWarnings;
  std::vector<PageOutcome> outcomes = ReadAllPages(pdfPath, password, threads, openWarnings, nullptr);
  std::vector<PageRecords> pages;
  pages.reserve(outcomes.size());
  CollectPages(outcomes, std::move(openWarnings), warnings,
               [&](PageOutcome& page) { pages.push_back(std::move(page.records)); });
  return pages;
}

std::string ExtractTextRecordsText(const std::string& pdfPath, const std::string& password, std::string* warnings,
                                   int threads) {
  std::string openWarnings;
  // Formatted by the threads that read the pages: put together afterwards on
  // one thread, the records of 500 pages took some 10 ms.
  std::vector<PageOutcome> outcomes =
      ReadAllPages(pdfPath, password, threads, openWarnings, [](PageOutcome& page, int index) {
        AppendPageRecords(page.text, index + 1, page.records);
        page.records = PageRecords();
      });
  std::size_t size = 0;
  for (const PageOutcome& page : outcomes) size += page.text.size();
  std::string text;
  text.reserve(size);
  CollectPages(outcomes, std::move(openWarnings), warnings, [&](PageOutcome& page) { text += page.text; });
  return text;
}

std::string WarmUpDocument() {
  // The cross-reference entries are 20 bytes each, ending in CR LF.
  return "%PDF-1.4\n"
      "1 0 obj\n"
      "<< /Type /Catalog /Pages 2 0 R >>\n"
      "endobj\n"
      "2 0 obj\n"
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"
      "endobj\n"
      "3 0 obj\n"
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>\n"
      "endobj\n"
      "4 0 obj\n"
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n"
      "endobj\n"
      "5 0 obj\n"
      "<< /Length 69 >>\n"
      "stream\n"
      "BT /F1 10 Tf 0 0.2 0.4 rg 72 720 Td (Scrivane ZORV 0123456789) Tj ET\n"
      "endstream\n"
      "endobj\n"
      "xref\n"
      "0 6\n"
      "0000000000 65535 f\r\n"
      "0000000009 00000 n\r\n"
      "0000000058 00000 n\r\n"
      "0000000115 00000 n\r\n"
      "0000000241 00000 n\r\n"
      "0000000338 00000 n\r\n"
      "trailer\n"
      "<< /Size 6 /Root 1 0 R >>\n"
      "startxref\n"
      "456\n"
      "%EOF\n";
}

void WarmPageReaders() {
  const DocumentBytes bytes = std::make_shared<const std::string>(WarmUpDocument());
  // Each thread reads its own copy, as it will the job's document.
  const std::function<void()> read = [&] {
    try {
      MupdfDocument doc("warm-up.pdf", "", bytes);
      if (doc.pageCount() > 0) ReadPage(doc, 0);
    } catch (const std::exception&) {
      // Only the warming is lost.
    }
  };
  Host().RunAlongside(PageThreads(1 << 20) - 1, read, read);
  // A reader took the context made ahead: the job's document has one again.
  PrepareDocumentContext();
}

std::string FormatTextRecords(const std::vector<PageRecords>& pages) {
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) AppendPageRecords(out, static_cast<int>(p + 1), pages[p]);
  return out;
}

}  // namespace zorv::pdftext
