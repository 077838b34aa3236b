// The interpreter's state and its operations, shared by the files that
// implement them: the job level and macros (pcl_interpreter.cpp), characters
// and line movement (pcl_text_placement.cpp) and the commands
// (pcl_commands.cpp).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/pcl/pcl_colour.h"
#include "platform/pcl/pcl_font_selection.h"
#include "platform/pcl/pcl_interpreter.h"
#include "platform/pcl/pcl_page_geometry.h"
#include "platform/pcl/pcl_raster.h"
#include "platform/pcl/pcl_stream_parser.h"

namespace zorv::pcl {

enum class Underline { Off, Fixed, Floating };

// Everything ESC E resets, and what a macro call saves and restores. Lengths
// in units of 1/7200 inch; x from the logical page's left edge, y from the
// top of the page.
struct Environment {
  PaperSize paper = PaperSize::Letter;
  PageGeometry geometry;
  double top = 0, textBottom = 0, left = 0, right = 0;
  bool perforationSkip = true;
  double hmi = 720, vmi = 1200;
  int lineTermination = 0;
  bool wrap = false;
  FontAttributes fonts[2];
  int activeFont = 0;
  double pclUnit = 24;  // units per PCL unit (300 per inch)
  Underline underline = Underline::Off;
  ColourState colour;
  int pattern = 0;         // ESC *v#T
  double areaFillId = 0;   // ESC *c#G
  double rectWidth = 0, rectHeight = 0;
  bool sourceTransparent = true;
  int rasterResolution = 75;
  int rasterCompression = 0;
  int rasterWidth = 0, rasterHeight = 0;
  bool overlayEnabled = false;
};

struct Cursor {
  double x = 0, y = 0;
};

class Interpreter {
 public:
  Interpreter(const JobDefaults& defaults, const RenderLimits& limits, FontMetrics& metrics, PageSink& sink);
  InterpretResult Run(std::string_view data);

  // --- job level, macros (pcl_interpreter.cpp)
  void RunStream(StreamParser& parser, int depth);
  void ReadJobControl(StreamParser& parser);
  void ResetEnvironment();
  void EjectPage(bool always);
  void BeginPage();
  void Note(const std::string& text);
  void MacroControl(int operation, StreamParser& parser, const Token& token, int depth);
  void RunMacro(int id, int depth, bool keepEnvironment);
  void PageSetupChanged(PaperSize paper, bool landscape);
  void DefaultMargins();

  // --- text (pcl_text_placement.cpp)
  void PrintText(std::string_view bytes);
  void PrintDisplayText(std::string_view bytes);
  void PrintCharacter(unsigned char code, bool transparent);
  void CarriageReturn();
  void LineFeed();
  void FormFeed();
  void HalfLineFeed();
  void Backspace();
  void HorizontalTab();
  void FontChanged();
  void FlushUnderline();
  Rgb TextColour() const;
  double FirstLine() const;

  // --- commands (pcl_commands.cpp)
  void Command(const Token& t, StreamParser& parser, int depth);
  void TwoCharCommand(char command, StreamParser& parser, int depth);
  void PageCommand(const Token& t);
  void PositionCommand(const Token& t);
  void FontCommand(const Token& t);
  void GraphicsCommand(const Token& t);
  void RasterCommand(const Token& t);
  void FillRectangle(int fillType);
  void StartRaster(bool atCursor);
  void FinishRaster();

  // --- page helpers
  void SetX(double x);
  void SetY(double y);
  bool AddItem(PageItem item);
  double PointX(double x) const { return (env_.geometry.logicalOffset + x) / kUnitsPerPoint; }
  static double PointY(double y) { return y / kUnitsPerPoint; }

  JobDefaults defaults_;
  RenderLimits limits_;
  FontMetrics& metrics_;
  PageSink& sink_;
  InterpretResult result_;

  Environment env_;
  Cursor cursor_;
  ResolvedFont font_;
  std::vector<Cursor> cursorStack_;

  Page page_;
  bool marked_ = false;
  std::size_t itemCount_ = 0;
  long openRun_ = -1;
  double lastAdvance_ = 0;
  struct UnderlineSpan {
    bool open = false;
    double y = 0, x0 = 0, x1 = 0;
    Rgb colour;
  } underlineSpan_;

  RasterGraphics raster_;
  double rasterStartX_ = 0, rasterStartY_ = 0;

  std::map<int, std::shared_ptr<const std::string>> macros_;
  std::set<int> permanentMacros_;
  std::size_t macroBytes_ = 0;
  std::size_t macroWork_ = 0;
  int macroId_ = 0;
  bool defining_ = false;
  std::size_t defineStart_ = 0;
  bool inOverlay_ = false;
  int overlayMacro_ = 0;
  bool displayFunctions_ = false;

  bool stopped_ = false;
  std::set<std::string> notesSeen_;
};

}  // namespace zorv::pcl
