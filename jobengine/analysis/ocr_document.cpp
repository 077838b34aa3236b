#include "jobengine/analysis/ocr_document.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_tools.h"
#include "jobengine/analysis/ocr_rules.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/pdf_canvas.h"
#include "platform/ocr/ocr_engine.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdftext/text_module.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 300;
constexpr int kLines = 1001;  // the engine's line numbers 0 to 1000
constexpr canvas::Rgb kWordBrush{252, 250, 251};
constexpr canvas::Rgb kWordFont{251, 252, 250};

struct Box {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool empty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
};

struct LineEntry {
  Box Area;
  double SizeSum = 0;
  int Count = 0;
};

// A word's box in the page as it reads upright, from its box in the image
// whose text is turned clockwise by `angle`.
Box UprightBox(const ocr::OcrWord& w, int angle, int imageWidth, int imageHeight) {
  switch (angle) {
    case 90: return {w.Top, imageWidth - w.Right, w.Bottom, imageWidth - w.Left};
    case 180: return {imageWidth - w.Right, imageHeight - w.Bottom, imageWidth - w.Left, imageHeight - w.Top};
    case 270: return {imageHeight - w.Bottom, w.Left, imageHeight - w.Top, w.Right};
    default: return {w.Left, w.Top, w.Right, w.Bottom};
  }
}

// Drawing in upright coordinates (width × height) on a page that keeps the
// image's own turn, so that the layer lies exactly behind the scanned page.
void TurnToUpright(cairo_t* cr, int angle, double width, double height) {
  const canvas::CairoLibrary& cairo = canvas::DrawingCalls();
  cairo_matrix_t m;
  switch (angle) {
    case 90: cairo.cairo_matrix_init(&m, 0, 1, -1, 0, height, 0); break;
    case 180: cairo.cairo_matrix_init(&m, -1, 0, 0, -1, width, height); break;
    case 270: cairo.cairo_matrix_init(&m, 0, -1, 1, 0, 0, width); break;
    default: return;
  }
  cairo.cairo_transform(cr, &m);
}

// The word's size in points from its box, as a font whose em fits the box.
double WordPoints(const Box& b) { return (b.Bottom - b.Top) * 72.0 / kDpi; }

// The font size that makes the text as wide as its box (within two pixels).
double FittedPoints(cairo_t* cr, const std::string& text, double start, double boxWidth) {
  canvas::TextFont font;
  font.Points = start;
  double before = canvas::TextWidth(cr, font, text), after = before;
  bool stepped = false;
  while (after > boxWidth + 2 && font.Points > 4) {
    before = after;
    font.Points -= 1;
    after = canvas::TextWidth(cr, font, text);
    stepped = true;
  }
  if (stepped && std::abs(before - boxWidth - 1) < std::abs(after - boxWidth)) font.Points += 1;
  return std::max(6.0, font.Points);
}

struct OcrSettings {
  std::string LanguageCode;
  int Confidence = 50;
  std::string AutoRotate;
};

// The words of one page written on its layer page; the page's letter.
char WritePage(const Process& rt, canvas::PdfCanvas& layer, ocr::OcrEngine& engine, const pdftext::GreyImage& image,
               const OcrSettings& settings, int pageNumber) {
  ocr::OcrPage page;
  bool skip = false;
  try {
    page = engine.Recognise({image.Pixels.data(), image.Width, image.Height, kDpi});
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("SKIP on OCR ") + e.what(), LogDebug5);
    skip = true;
  }
  const int angle = page.Orientation;
  const bool sideways = angle == 90 || angle == 270;
  const double uprightWidth = sideways ? image.Height : image.Width;
  const double uprightHeight = sideways ? image.Width : image.Height;
  layer.BeginPage(image.Width, image.Height, kDpi);
  const char letter = RotationLetter(settings.AutoRotate, angle);
  if (skip) return letter;

  cairo_t* cr = layer.context();
  canvas::SavedState state(cr);
  TurnToUpright(cr, angle, uprightWidth, uprightHeight);
  WriteLog(rt, std::to_string(page.Words.size()) + " words found on page " + std::to_string(pageNumber), LogDebug5);

  std::vector<LineEntry> lines(kLines);
  std::vector<Box> boxes;
  boxes.reserve(page.Words.size());
  for (const ocr::OcrWord& w : page.Words) {
    boxes.push_back(UprightBox(w, angle, image.Width, image.Height));
    if (w.Line < 0 || w.Line >= kLines) continue;  // counted nowhere, written nowhere
    LineEntry& line = lines[w.Line];
    const Box& r = boxes.back();
    if (line.Area.empty()) {
      line.Area = r;
    } else {
      line.Area.Left = std::min(line.Area.Left, r.Left);
      line.Area.Top = std::min(line.Area.Top, r.Top);
      line.Area.Right = std::max(line.Area.Right, r.Right);
      line.Area.Bottom = std::max(line.Area.Bottom, r.Bottom);
    }
    line.SizeSum += WordPoints(r);
    ++line.Count;
  }
  for (std::size_t i = 0; i < page.Words.size(); ++i) {
    const ocr::OcrWord& w = page.Words[i];
    if (w.Confidence < settings.Confidence || w.Line < 0 || w.Line >= kLines) continue;
    const LineEntry& line = lines[w.Line];
    const Box& r = boxes[i];
    const std::string text = FixOcrWordText(w.Text);
    if (text.empty()) continue;
    const double average = std::round(line.SizeSum / std::max(1, line.Count));
    const double start = std::round(average * 1.15 + 2);
    canvas::TextFont font;
    font.Points = FittedPoints(cr, text, start, r.Right - r.Left);
    canvas::WriteText(cr, font, text, r.Left - 2, line.Area.Top, kWordFont, &kWordBrush);
  }
  return letter;
}

// The layer behind the document's pages, then the pages turned upright.
void MergeLayer(const std::string& input, const std::string& layer, const std::string& output,
                const std::string& letters) {
  const std::string base = input.substr(0, input.size() >= 4 ? input.size() - 4 : 0);
  if (BuildRotationRanges(letters).empty()) {
    pdf::Overlay({input, ""}, pdf::OverlayKind::MultiBackground, {layer, ""}, output, {});
    return;
  }
  const std::string all = base + "all.pdf";
  struct Remove {
    std::string path;
    ~Remove() { RemoveFile(path); }
  } removeAll{all};
  pdf::Overlay({input, ""}, pdf::OverlayKind::MultiBackground, {layer, ""}, all, {});
  std::vector<pdf::PageRange> ranges;
  for (const RotationRun& run : RotationRuns(letters)) {
    pdf::PageRange r;
    r.From.n = run.First;
    r.To.n = run.Last;
    r.turn = run.Letter == 'L' ? pdf::Turn::Left : run.Letter == 'R' ? pdf::Turn::Right
             : run.Letter == 'D' ? pdf::Turn::Down : pdf::Turn::None;
    ranges.push_back(r);
  }
  pdf::Cat({{all, ""}}, ranges, output, {});
}

}  // namespace

void OcrDocument(const Process& rt, JobState& job, const std::string& input, const std::string& output) {
  WriteLog(rt, "Perform OCR on document", LogDebug4);
  std::string plain;
  try {
    plain = pdftext::LoadedText().ExtractPlainText(input, pdftext::PlainTextMode::Raw, true, "");
  } catch (const std::exception& e) {
    // No text to be read: the document is recognised.
    WriteLog(rt, std::string("No text read before OCR: ") + e.what(), LogDebug5);
  }
  if (TextAlreadyFound(plain)) {
    WriteLog(rt, "Text already found in document, OCR not needed", LogDebug5);
    return;
  }

  OcrSettings settings;
  settings.LanguageCode = TessdataLanguageOf(rt.settings.text(S::OCRLanguage_Text));
  if (!ocr::LanguageInstalled(settings.LanguageCode)) {
    WriteLog(rt, "OCR language " + settings.LanguageCode + " is not installed, eng is used", LogDebug5);
    settings.LanguageCode = "eng";
  }
  settings.Confidence = static_cast<int>(ToIntDef(rt.settings.text(S::Confidence_Text), 50));
  settings.AutoRotate = rt.settings.text(S::AutoRotate_Text);
  job.CurrentPage = 0;

  const std::string base = input.substr(0, input.size() >= 4 ? input.size() - 4 : 0);
  const std::string layerPath = base + "new.pdf";
  struct Remove {
    std::string path;
    ~Remove() { RemoveFile(path); }
  } removeLayer{layerPath};
  std::string letters;
  try {
    pdftext::ModulePageRenderer renderer(input);
    ocr::OcrEngine engine(settings.LanguageCode);
    canvas::PdfCanvas layer(layerPath);
    for (int i = 0; i < renderer.pageCount(); ++i) {
      WriteLog(rt, "OCR on page " + std::to_string(i + 1), LogDebug5);
      const pdftext::GreyImage image = renderer.Render(i, kDpi);
      try {
        letters += WritePage(rt, layer, engine, image, settings, i + 1);
      } catch (const std::exception& e) {
        // The page keeps its place in the layer and in the letters.
        WriteLog(rt, std::string("SKIP on OCR ") + e.what(), LogDebug5);
        if (layer.pageNumber() < i + 1) layer.BeginPage(image.Width, image.Height, kDpi);
        letters.resize(static_cast<std::size_t>(i) + 1, ' ');
      }
    }
    if (renderer.pageCount() == 0) return;
    layer.Finish();
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("OCR failed: ") + e.what(), LogDebug5);
    return;
  }
  if (rt.settings.checked(S::CompressPDFCommandLine_Checked)) RedistillPdf(rt, job, layerPath);

  std::error_code ec;
  const fs::path folder = fs::path(output).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  try {
    MergeLayer(input, layerPath, output, letters);
  } catch (const pdf::PdfError& e) {
    WriteLog(rt, std::string("OCR layer not merged: ") + e.what(), LogDebug5);
    RemoveFile(output);
  }
}

}  // namespace zorv
