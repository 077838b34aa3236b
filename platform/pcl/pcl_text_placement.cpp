// Characters and line movement: where each character of text lands, in which
// font and colour, and what the control codes do to the cursor.
#include "platform/pcl/pcl_interpreter_state.h"

#include <algorithm>
#include <cmath>

namespace zorv::pcl {
namespace {

constexpr double kEpsilon = 0.5;  // units; absorbs rounding of positions
constexpr double kUnderlineDrop = 5 * kUnitsPerInch / 300;   // below the baseline
constexpr double kUnderlineThickness = 3 * kUnitsPerInch / 300;

}  // namespace

// The first baseline lies three quarters of a line below the top margin: with a vmi of 120 units,
// 90 units down.
double Interpreter::FirstLine() const { return env_.top + 0.75 * env_.vmi; }

// A non-finite position is ignored because clamp would let a NaN through to the cursor.
void Interpreter::SetX(double x) {
  if (!std::isfinite(x)) return;
  cursor_.x = std::clamp(x, 0.0, env_.geometry.logicalWidth);
}

void Interpreter::SetY(double y) {
  if (!std::isfinite(y)) return;
  cursor_.y = std::clamp(y, 0.0, env_.geometry.pageLength);
}

// Must follow a change of env_.activeFont, as printing reads the resolved font_. At 10 pitch hmi
// becomes a tenth of an inch; a proportional font takes the width of its space.
void Interpreter::FontChanged() {
  font_ = ResolveFont(env_.fonts[env_.activeFont]);
  // Selecting a font sets the horizontal motion index to its pitch.
  if (font_.proportional)
    env_.hmi = metrics_.AdvanceEm(font_.key, U' ') * font_.size * kUnitsPerPoint;
  else
    env_.hmi = kUnitsPerInch / font_.pitch;
}

Rgb Interpreter::TextColour() const {
  Rgb fg = env_.colour.Foreground();
  switch (env_.pattern) {
    case 1: return kWhite;
    case 2: return Tint(fg, ShadingLevel(env_.areaFillId));
    case 3: return Tint(fg, 0.3);
    default: return fg;
  }
}

// Closing the open text run makes later characters start a new run after this item, which keeps
// the items in printing order. False means the page is full and the item was dropped.
bool Interpreter::AddItem(PageItem item) {
  if (itemCount_ >= limits_.maxItemsPerPage) return false;
  ++itemCount_;
  page_.items.push_back(std::move(item));
  marked_ = true;
  openRun_ = -1;
  return true;
}

void Interpreter::FlushUnderline() {
  if (!underlineSpan_.open) return;
  underlineSpan_.open = false;
  const auto& u = underlineSpan_;
  if (u.x1 <= u.x0) return;
  FilledRect r;
  r.x = PointX(u.x0);
  r.y = PointY(u.y + kUnderlineDrop);
  r.width = (u.x1 - u.x0) / kUnitsPerPoint;
  r.height = kUnderlineThickness / kUnitsPerPoint;
  r.colour = u.colour;
  AddItem(r);
}

void Interpreter::PrintText(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (stopped_) return;
    switch (c) {
      case '\r': CarriageReturn(); break;
      case '\n': LineFeed(); break;
      case '\f': FormFeed(); break;
      case '\b': Backspace(); break;
      case '\t': HorizontalTab(); break;
      case 0x0E:
        // FontChanged overwrites hmi, so it is called just on a real switch; a repeated shift code
        // leaves the spacing alone.
        if (env_.activeFont != 1) { env_.activeFont = 1; FontChanged(); }
        break;
      case 0x0F:
        if (env_.activeFont != 0) { env_.activeFont = 0; FontChanged(); }
        break;
      case 0x00: break;
      default: PrintCharacter(c, false); break;
    }
  }
}

void Interpreter::PrintDisplayText(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (stopped_) return;
    PrintCharacter(c, true);
    if (c == '\r') {
      CarriageReturn();
      LineFeed();
    }
  }
}

void Interpreter::PrintCharacter(unsigned char code, bool transparent) {
  if (raster_.active()) FinishRaster();
  char32_t ch = MapCharacterCode(font_.symbolSet, code);
  if (code == ' ' && !transparent) ch = U' ';
  if (ch == 0) return;
  double width = ch == U' ' ? env_.hmi
                 : font_.proportional ? metrics_.AdvanceEm(font_.key, ch) * font_.size * kUnitsPerPoint
                                      : env_.hmi;
  if (!std::isfinite(width) || width < 0) width = 0;
  // At the left margin there is no wrap: a character wider than the line is tried there instead of
  // feeding an empty line first.
  if (env_.wrap && cursor_.x + width > env_.right + kEpsilon && cursor_.x > env_.left + kEpsilon) {
    CarriageReturn();
    LineFeed();
    if (stopped_) return;
  }
  // Without wrap, a character may start before the right margin and cross it; one that would start
  // at the margin is dropped and the cursor stays.
  if (!env_.wrap && cursor_.x >= env_.right - kEpsilon && cursor_.x > env_.left) return;
  if (cursor_.x + width > env_.geometry.logicalWidth + kEpsilon) return;

  double x = cursor_.x;
  // On a full page nothing more is drawn, but the cursor still moves, so later line and page
  // breaks keep their places.
  if (itemCount_ < limits_.maxItemsPerPage) {
    Rgb colour = TextColour();
    double y = PointY(cursor_.y);
    TextRun* run = nullptr;
    // openRun_ is an index because push_back may move the items. Each glyph has its own x, so a
    // run survives horizontal moves while font, size, colour and baseline hold.
    if (openRun_ >= 0) {
      auto* open = std::get_if<TextRun>(&page_.items[static_cast<std::size_t>(openRun_)]);
      if (open && open->font == font_.key && open->size == font_.size && open->colour == colour && open->y == y)
        run = open;
    }
    if (!run) {
      TextRun fresh;
      fresh.font = font_.key;
      fresh.size = font_.size;
      fresh.colour = colour;
      fresh.y = y;
      page_.items.push_back(std::move(fresh));
      openRun_ = static_cast<long>(page_.items.size() - 1);
      run = &std::get<TextRun>(page_.items.back());
    }
    run->glyphs.push_back({ch, PointX(x)});
    ++itemCount_;
    marked_ = true;
  }
  if (env_.underline != Underline::Off) {
    auto& u = underlineSpan_;
    Rgb colour = TextColour();
    // A changed baseline or colour, or a gap of more than half a unit, ends the span; a character
    // that starts where the last one ended extends it.
    if (u.open && (u.y != cursor_.y || std::fabs(u.x1 - x) > kEpsilon || !(u.colour == colour))) FlushUnderline();
    if (!u.open) {
      u.open = true;
      u.y = cursor_.y;
      u.x0 = x;
      u.colour = colour;
    }
    u.x1 = x + width;
  }
  lastAdvance_ = width;
  cursor_.x = x + width;
}

void Interpreter::CarriageReturn() {
  cursor_.x = env_.left;
  if (env_.lineTermination == 1 || env_.lineTermination == 3) {
    cursor_.y += env_.vmi;
    if (cursor_.y > (env_.perforationSkip ? env_.textBottom : env_.geometry.pageLength) + kEpsilon) EjectPage(true);
    SetY(cursor_.y);
  }
}

void Interpreter::LineFeed() {
  if (env_.lineTermination == 2 || env_.lineTermination == 3) cursor_.x = env_.left;
  // Drawn before the cursor moves, so that the underline belongs to this page if the feed ejects
  // it.
  FlushUnderline();
  double limit = env_.perforationSkip ? env_.textBottom : env_.geometry.pageLength;
  cursor_.y += env_.vmi;
  // Inside an overlay the page is not ejected; SetY holds the cursor at the page length instead.
  if (cursor_.y > limit + kEpsilon && !inOverlay_) {
    EjectPage(true);
    return;
  }
  SetY(cursor_.y);
}

void Interpreter::HalfLineFeed() {
  FlushUnderline();
  double limit = env_.perforationSkip ? env_.textBottom : env_.geometry.pageLength;
  cursor_.y += env_.vmi / 2;
  if (cursor_.y > limit + kEpsilon && !inOverlay_) {
    EjectPage(true);
    return;
  }
  SetY(cursor_.y);
}

void Interpreter::FormFeed() {
  if (env_.lineTermination == 2 || env_.lineTermination == 3) cursor_.x = env_.left;
  if (inOverlay_) return;
  EjectPage(true);
}

// Steps back by the width of the last printed character, so that the next one overstrikes it, but
// not past the left margin.
void Interpreter::Backspace() {
  if (cursor_.x <= env_.left) return;
  cursor_.x = std::max(env_.left, cursor_.x - lastAdvance_);
}

void Interpreter::HorizontalTab() {
  double stop = 8 * env_.hmi;
  if (!(stop > 0)) return;
  double from = std::max(cursor_.x, env_.left) - env_.left;
  // Stops lie 8 hmi apart, counted from the left margin. With an hmi of 30, a cursor 300 units in
  // moves to 480 (300 / 240 = 1.25, so stop 2). The 1e-9 lets a cursor rounded to just short of a
  // stop count as standing on it and go on to the next.
  double next = env_.left + (std::floor(from / stop + 1e-9) + 1) * stop;
  FlushUnderline();
  cursor_.x = std::min(next, env_.right);
}

}  // namespace zorv::pcl
