// What each PCL command does: page setup, cursor positioning, font
// selection, rules and fills, colour and raster graphics. Commands the
// renderer has no use for (paper source, duplex, print quality) are passed over.
#include "platform/pcl/pcl_interpreter_state.h"

#include <algorithm>
#include <cmath>

namespace zorv::pcl {
namespace {

constexpr double kUnitsPerDecipoint = kUnitsPerInch / 720;
constexpr std::size_t kCursorStackDepth = 20;

// Drops the fraction towards zero, so -2.7 gives -2. The clamp comes before the cast because
// converting a double outside the range of int is undefined.
int IntValue(const Token& t) {
  double v = std::trunc(t.value);
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

void Interpreter::TwoCharCommand(char command, StreamParser& parser, int depth) {
  switch (command) {
    case 'E':
      if (depth > 0) break;  // a reset cannot stand inside a macro
      EjectPage(false);
      ResetEnvironment();
      break;
    case '9':
      env_.left = 0;
      env_.right = env_.geometry.logicalWidth;
      break;
    case '=':
      HalfLineFeed();
      break;
    case 'Y':
      // The interpreter and the parser each hold this flag, so both are set together here and in
      // 'Z'.
      displayFunctions_ = true;
      parser.SetDisplayFunctions(true);
      break;
    case 'Z':
      displayFunctions_ = false;
      parser.SetDisplayFunctions(false);
      break;
    default:
      break;
  }
}

// Routes a command by its parameter and group characters to the handler of its family. Group 'p'
// after '*' is split by the final letter: X and Y move the cursor, P works the palette stack. A
// combination that matches no branch has no effect.
void Interpreter::Command(const Token& t, StreamParser& parser, int depth) {
  char p = t.paramChar, g = t.groupChar, c = t.command;
  if (p == '&' && g == 'f') {
    if (c == 'Y') macroId_ = std::clamp(IntValue(t), 0, 32767);
    else if (c == 'X') MacroControl(IntValue(t), parser, t, depth);
    else if (c == 'S') {
      // Value 0 saves the cursor and 1 restores it. A save on a full stack and a restore on an
      // empty one are ignored.
      if (IntValue(t) == 0 && cursorStack_.size() < kCursorStackDepth) cursorStack_.push_back(cursor_);
      if (IntValue(t) == 1 && !cursorStack_.empty()) {
        FlushUnderline();
        cursor_ = cursorStack_.back();
        cursorStack_.pop_back();
        SetX(cursor_.x);
        SetY(cursor_.y);
      }
    }
    return;
  }
  if (p == '&' && g == 'p' && c == 'X') {
    // The data bytes go straight to printing, so a control code among them is not carried out as a
    // command.
    for (unsigned char b : t.data) PrintCharacter(b, true);
    return;
  }
  if (p == '(' || p == ')') {
    FontCommand(t);
    return;
  }
  if (p == '&' && (g == 'l' || g == 'u' || g == 's' || g == 'k' || g == 'd')) {
    PageCommand(t);
    return;
  }
  if ((p == '&' && g == 'a') || (p == '*' && g == 'p' && (c == 'X' || c == 'Y'))) {
    PositionCommand(t);
    return;
  }
  if (p == '*' && (g == 'r' || g == 'b' || (g == 't' && c == 'R'))) {
    RasterCommand(t);
    return;
  }
  if (p == '*' && (g == 'c' || g == 'v' || (g == 'p' && c == 'P'))) {
    GraphicsCommand(t);
    return;
  }
}

void Interpreter::PageCommand(const Token& t) {
  char g = t.groupChar, c = t.command;
  int v = IntValue(t);
  if (g == 'l') {
    switch (c) {
      case 'A':
        if (auto paper = PaperFromPclCode(v)) PageSetupChanged(*paper, env_.geometry.landscape);
        break;
      case 'O':
        // Only portrait or landscape is kept: 2 and 3 are treated like 0 and 1.
        if (v >= 0 && v <= 3) PageSetupChanged(env_.paper, v == 1 || v == 3);
        break;
      case 'E': {
        double top = v * env_.vmi;
        if (v >= 0 && top <= env_.geometry.pageLength) {
          env_.top = top;
          // Moving the top margin also resets the bottom one: half an inch is kept free and the
          // rest filled with whole lines. With lines of 1/6 inch, a top margin of 3 lines and a
          // page length of 11.69 inches, 10.69 inches remain, which hold 64 lines.
          double room = env_.geometry.pageLength - top - kUnitsPerInch / 2;
          double lines = env_.vmi > 0 ? std::floor(std::max(room, 0.0) / env_.vmi) : 0;
          env_.textBottom = top + lines * env_.vmi;
        }
        break;
      }
      case 'F': {
        // The text length counts lines from the top margin, so it must be set after that margin,
        // which would overwrite it.
        double bottom = env_.top + v * env_.vmi;
        if (v > 0 && bottom <= env_.geometry.pageLength) env_.textBottom = bottom;
        break;
      }
      case 'L':
        if (v == 0 || v == 1) env_.perforationSkip = v == 1;
        break;
      case 'C':
        // The value counts 1/48 inch, so 8 gives six lines to the inch. Zero is accepted, which is
        // why the top margin code checks the line height before dividing by it.
        if (t.value >= 0) env_.vmi = std::min(t.value * kUnitsPerInch / 48, env_.geometry.pageLength);
        break;
      case 'D':
        // Here the value is lines per inch. The two limits keep the line height between 1/7200
        // inch and the page length.
        if (t.value > 0) env_.vmi = std::min(kUnitsPerInch / std::min(t.value, 7200.0), env_.geometry.pageLength);
        break;
      case 'X':
        // The largest count seen holds for the job: 5 followed by 2 stays 5.
        if (v >= 1) result_.copies = std::max(result_.copies, std::min(v, 999));
        break;
      default:
        break;
    }
  } else if (g == 'k') {
    // The value counts 1/120 inch, so 12 gives ten characters to the inch.
    if (c == 'H' && t.value >= 0) env_.hmi = std::min(t.value * kUnitsPerInch / 120, env_.geometry.logicalWidth);
    if (c == 'G' && v >= 0 && v <= 3) env_.lineTermination = v;
    if (c == 'S') {
      double pitch = v == 2 ? 16.67 : v == 4 ? 12.0 : v == 0 ? 10.0 : 0;
      if (pitch > 0) {
        env_.fonts[env_.activeFont].pitch = pitch;
        FontChanged();
      }
    }
  } else if (g == 's' && c == 'C') {
    if (v == 0 || v == 1) env_.wrap = v == 0;
  } else if (g == 'd') {
    // The underline drawn so far is finished first, so that it keeps the style it was begun with.
    FlushUnderline();
    if (c == 'D') env_.underline = v == 3 ? Underline::Floating : Underline::Fixed;
    if (c == '@') env_.underline = Underline::Off;
  } else if (g == 'u' && c == 'D') {
    if (t.value >= 1 && t.value <= 7200) env_.pclUnit = kUnitsPerInch / t.value;
  }
}

// A value with a sign moves from the cursor; one without is a position. Horizontal positions count
// from the logical page's left edge, vertical ones from the top margin. The margin commands L and
// M take no notice of the sign.
void Interpreter::PositionCommand(const Token& t) {
  FlushUnderline();
  bool rel = t.hasSign;
  double v = t.value;
  if (t.paramChar == '*') {
    double d = v * env_.pclUnit;
    if (t.command == 'X') SetX(rel ? cursor_.x + d : d);
    else SetY(rel ? cursor_.y + d : env_.top + d);
    return;
  }
  switch (t.command) {
    case 'C': SetX(rel ? cursor_.x + v * env_.hmi : v * env_.hmi); break;
    case 'H': SetX(rel ? cursor_.x + v * kUnitsPerDecipoint : v * kUnitsPerDecipoint); break;
    // A row's position is its baseline, three quarters of a line down: at six lines to the inch,
    // row 0 lies 0.125 inch below the top margin. A relative move needs no such offset.
    case 'R': SetY(rel ? cursor_.y + v * env_.vmi : env_.top + (v + 0.75) * env_.vmi); break;
    case 'V': SetY(rel ? cursor_.y + v * kUnitsPerDecipoint : env_.top + v * kUnitsPerDecipoint); break;
    case 'L': {
      // The left margin must stay left of the right one, or the command is ignored. The cursor
      // moves only when it would otherwise stand outside the margin.
      double left = std::trunc(v) * env_.hmi;
      if (v >= 0 && left < env_.right) {
        env_.left = left;
        if (cursor_.x < left) cursor_.x = left;
      }
      break;
    }
    case 'M': {
      // The margin lies at the right edge of the named column, hence the added one: column 79 at
      // ten characters to the inch gives 8 inches, cut to the logical page.
      double right = std::min((std::trunc(v) + 1) * env_.hmi, env_.geometry.logicalWidth);
      if (v >= 0 && right > env_.left) {
        env_.right = right;
        if (cursor_.x > right) cursor_.x = right;
      }
      break;
    }
    default:
      break;
  }
}

void Interpreter::FontCommand(const Token& t) {
  // '(' sets the primary font and ')' the secondary. Either can be changed while the other is in
  // use; FontChanged is called only for the active one.
  FontAttributes& f = env_.fonts[t.paramChar == '(' ? 0 : 1];
  bool active = (t.paramChar == '(' ? 0 : 1) == env_.activeFont;
  bool changed = true;
  if (t.groupChar == 's') {
    switch (t.command) {
      case 'P': f.proportional = IntValue(t) == 1; break;
      case 'H': if (t.value > 0) f.pitch = t.value; break;
      case 'V': if (t.value > 0) f.height = t.value; break;
      case 'S': f.style = IntValue(t); break;
      case 'B': f.weight = std::clamp(IntValue(t), -7, 7); break;
      case 'T': f.typeface = std::max(IntValue(t), 0); break;
      default: changed = false; break;  // font and character downloads are passed over
    }
  } else if (t.groupChar == 0) {
    if (t.command == '@') {
      f = FontAttributes{};
    } else if (t.command == 'X') {
      changed = false;  // downloaded fonts are not kept: the font stays
    } else if (t.command >= 'A' && t.command <= 'Z') {
      // Packs number and letter into one id, the letter counting from A = 1: "8U" gives 8 * 32 +
      // 21 = 277.
      f.symbolSetId = std::clamp(IntValue(t), 0, 2047) * 32 + (t.command - 64);
    } else {
      changed = false;
    }
  } else {
    changed = false;
  }
  if (changed && active) FontChanged();
}

void Interpreter::GraphicsCommand(const Token& t) {
  char g = t.groupChar, c = t.command;
  double v = t.value;
  int iv = IntValue(t);
  if (g == 'p') {  // ESC *p#P: palette stack
    if (iv == 0) env_.colour.PushPalette();
    if (iv == 1) env_.colour.PopPalette();
    return;
  }
  if (g == 'c') {
    switch (c) {
      // Sizes are converted on arrival, so a later change of the PCL unit does not alter a
      // rectangle already set.
      case 'A': if (v >= 0) env_.rectWidth = v * env_.pclUnit; break;
      case 'B': if (v >= 0) env_.rectHeight = v * env_.pclUnit; break;
      case 'H': if (v >= 0) env_.rectWidth = v * kUnitsPerDecipoint; break;
      case 'V': if (v >= 0) env_.rectHeight = v * kUnitsPerDecipoint; break;
      case 'G': env_.areaFillId = v; break;
      case 'P': FillRectangle(iv); break;
      default: break;
    }
    return;
  }
  switch (c) {  // ESC *v
    case 'A': env_.colour.SetComponent(0, v); break;
    case 'B': env_.colour.SetComponent(1, v); break;
    case 'C': env_.colour.SetComponent(2, v); break;
    case 'I': env_.colour.AssignIndex(iv); break;
    case 'S': env_.colour.SelectForeground(iv); break;
    case 'W': env_.colour.ConfigureImageData(t.data); break;
    case 'N': if (iv == 0 || iv == 1) env_.sourceTransparent = iv == 0; break;
    case 'T': if (iv >= 0 && iv <= 4) env_.pattern = iv; break;
    default: break;
  }
}

void Interpreter::FillRectangle(int fillType) {
  // Finishing a picture moves the cursor below it, so this must come before the corners are worked
  // out.
  if (raster_.active()) FinishRaster();
  const PageGeometry& g = env_.geometry;
  double x0 = std::max(cursor_.x, 0.0), y0 = std::max(cursor_.y, 0.0);
  double x1 = std::min(cursor_.x + env_.rectWidth, g.logicalWidth);
  double y1 = std::min(cursor_.y + env_.rectHeight, g.pageLength);
  if (!(x1 > x0) || !(y1 > y0)) return;
  Rgb fg = env_.colour.Foreground();
  // Type 5 takes the kind of fill from the current pattern; patterns 0 and 4 give the solid
  // foreground.
  int type = fillType == 5 ? (env_.pattern == 1 ? 1 : env_.pattern == 2 ? 2 : env_.pattern == 3 ? 3 : 0) : fillType;
  Rgb colour;
  switch (type) {
    case 0: colour = fg; break;
    case 1: colour = kWhite; break;
    case 2: colour = Tint(fg, ShadingLevel(env_.areaFillId)); break;
    case 3: colour = Tint(fg, 0.3); break;
    case 4: colour = fg; break;
    default: return;
  }
  // A shade of zero leaves the page as it is, whereas type 1 paints white over what lies beneath.
  if (type == 2 && ShadingLevel(env_.areaFillId) == 0) return;
  FilledRect r;
  r.x = PointX(x0);
  r.y = PointY(y0);
  r.width = (x1 - x0) / kUnitsPerPoint;
  r.height = (y1 - y0) / kUnitsPerPoint;
  r.colour = colour;
  AddItem(r);
}

// An open picture is closed first, which moves the cursor, so the new origin is read only after
// that.
void Interpreter::StartRaster(bool atCursor) {
  FinishRaster();
  FlushUnderline();
  const PageGeometry& g = env_.geometry;
  double pixel = kUnitsPerInch / env_.rasterResolution;
  double x0 = atCursor ? cursor_.x : 0;
  RasterStart s;
  s.x = PointX(x0);
  s.y = PointY(cursor_.y);
  s.pixelSize = pixel / kUnitsPerPoint;
  s.sourceWidth = env_.rasterWidth;
  s.sourceHeight = env_.rasterHeight;
  // The picture is limited to the whole pixels that fit between its origin and the right and
  // bottom edges; an origin beyond an edge gives 0.
  s.maxWidth = std::max(0, static_cast<int>((g.logicalWidth - x0) / pixel));
  s.maxRows = std::max(0, static_cast<int>((g.pageLength - cursor_.y) / pixel));
  s.byteBudget = limits_.maxRasterBytesPerPicture;
  s.maxPixels = limits_.maxRasterPixelsPerPicture;
  s.palette = env_.colour.palette();
  s.foreground = env_.colour.Foreground();
  s.transparent = env_.sourceTransparent;
  raster_.Start(s);
  // The compression mode outlasts a picture, so each new one is given it again.
  raster_.SetCompression(env_.rasterCompression);
  rasterStartX_ = x0;
  rasterStartY_ = cursor_.y;
}

void Interpreter::FinishRaster() {
  if (!raster_.active()) return;
  // The row count and the flag are read before Finish ends the picture.
  int rows = raster_.rowCount();
  bool unsupported = raster_.unsupportedCompressionSeen();
  if (auto image = raster_.Finish()) AddItem(std::move(*image));
  if (unsupported) Note("Raster data in a compression mode other than 0 to 3 is not rendered");
  cursor_.x = rasterStartX_;
  // The cursor goes to the first row below the picture: 150 rows at 75 to the inch move it 2
  // inches down from the start.
  SetY(rasterStartY_ + rows * kUnitsPerInch / env_.rasterResolution);
}

void Interpreter::RasterCommand(const Token& t) {
  char g = t.groupChar, c = t.command;
  int v = IntValue(t);
  if (g == 't') {
    static constexpr int kResolutions[] = {75, 100, 150, 200, 300, 600};
    // The resolution is fixed while a picture is open, since the cursor's position is worked out
    // from its row count and this value. Values outside the list are ignored.
    if (!raster_.active() && std::find(std::begin(kResolutions), std::end(kResolutions), v) != std::end(kResolutions))
      env_.rasterResolution = v;
    return;
  }
  if (g == 'r') {
    switch (c) {
      case 'A': StartRaster(v == 1 || v == 3); break;
      case 'B':
      case 'C': FinishRaster(); break;
      case 'S': if (!raster_.active() && v >= 0) env_.rasterWidth = std::min(v, 65535); break;
      case 'T': if (!raster_.active() && v >= 0) env_.rasterHeight = std::min(v, 65535); break;
      case 'U':
        // The open picture was started with the old palette, so it is finished before the palette
        // is replaced.
        if (v == 1 || v == 3 || v == -3) {
          FinishRaster();
          env_.colour.SimpleColour(v);
        }
        break;
      default: break;
    }
    return;
  }
  // ESC *b
  switch (c) {
    case 'M':
      env_.rasterCompression = std::clamp(v, 0, 255);
      raster_.SetCompression(env_.rasterCompression);
      break;
    case 'V':
    case 'W':
      // Data that arrives without a start command opens a picture at the left edge of the logical
      // page.
      if (!raster_.active()) StartRaster(false);
      // 'V' brings one plane of a row and 'W' the last, so only 'W' moves the cursor on.
      raster_.TransferPlane(t.data, c == 'W');
      if (c == 'W') SetY(rasterStartY_ + raster_.rowCount() * kUnitsPerInch / env_.rasterResolution);
      break;
    case 'Y':
      if (v > 0) {
        if (!raster_.active()) StartRaster(false);
        raster_.SkipRows(v);
        SetY(rasterStartY_ + raster_.rowCount() * kUnitsPerInch / env_.rasterResolution);
      }
      break;
    default:
      break;
  }
}

}  // namespace zorv::pcl
