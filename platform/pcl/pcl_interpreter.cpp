// The job level of the interpreter: the token loop, job-control blocks and
// other printer languages, resets, page ejection and macros.
#include "platform/pcl/pcl_interpreter_state.h"

#include <cmath>

namespace zorv::pcl {
namespace {

// Half an inch in units is 3600; DefaultMargins uses it for the top margin and for the room kept
// free at the foot.
constexpr double kHalfInch = kUnitsPerInch / 2;
constexpr int kMacroNesting = 2;  // a macro may call one more level

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// Copies the defaults because job-control lines change them while the job runs. The metrics and
// the sink are kept as references and must outlive the interpreter.
Interpreter::Interpreter(const JobDefaults& defaults, const RenderLimits& limits, FontMetrics& metrics,
                         PageSink& sink)
    : defaults_(defaults), limits_(limits), metrics_(metrics), sink_(sink) {}

// The environment is set up before the first token, so data without any job control prints with
// the caller's defaults. A macro still being defined when the data ends is dropped, and the last
// page goes out only if something marked it.
InterpretResult Interpreter::Run(std::string_view data) {
  ResetEnvironment();
  BeginPage();
  StreamParser parser(data);
  ReadJobControl(parser);
  RunStream(parser, 0);
  defining_ = false;
  FinishRaster();
  EjectPage(false);
  if (result_.pages == 0) {
    // A PDF needs a page: an empty job becomes one blank page.
    BeginPage();
    // Goes straight to the sink, because EjectPage(false) passes over a page without marks.
    sink_.EmitPage(page_);
    result_.pages = 1;
    result_.onlyFiller = true;
  }
  return result_;
}

void Interpreter::Note(const std::string& text) {
  if (notesSeen_.insert(text).second) result_.notes.push_back(text);
}

// Runs tokens until the data ends or the page limit sets stopped_, which also ends the streams of
// macros in progress. Depth is 0 for the job itself and one more for each macro level.
void Interpreter::RunStream(StreamParser& parser, int depth) {
  while (!stopped_) {
    Token t = parser.Next();
    if (t.kind == TokenKind::End) break;
    // While a macro is being defined its tokens are only read past, not carried out. The stop
    // command, a universal exit or ESC E ends the definition, and the body is the raw input
    // between the two positions.
    if (defining_ && depth == 0) {
      bool stop = t.kind == TokenKind::Parameter && t.paramChar == '&' && t.groupChar == 'f' && t.command == 'X' &&
                  std::lround(t.value) == 1;
      bool ends = stop || IsUniversalExit(t) || (t.kind == TokenKind::TwoCharEscape && t.command == 'E');
      if (!ends) continue;
      defining_ = false;
      // If the ending token starts before defineStart_, the body becomes empty; without the
      // minimum the unsigned length would wrap around.
      std::size_t from = std::min(defineStart_, t.start);
      auto body = std::make_shared<const std::string>(parser.Input().substr(from, t.start - from));
      auto old = macros_.find(macroId_);
      std::size_t oldSize = old != macros_.end() ? old->second->size() : 0;
      // The old body of the same number is taken off first, so replacing a 3 MB macro with a 4 MB
      // one adds only 1 MB. If the new body does not fit, the old one stays.
      if (macroBytes_ - oldSize + body->size() <= limits_.maxMacroBytes) {
        macroBytes_ = macroBytes_ - oldSize + body->size();
        macros_[macroId_] = body;
        // A new definition counts as temporary, even where the macro it replaces was permanent.
        permanentMacros_.erase(macroId_);
      } else {
        Note("Macro storage limit reached: a macro was not kept");
      }
      // The stop command is used up here; a universal exit or ESC E must still go through the
      // switch to do its own work.
      if (stop) continue;
    }
    switch (t.kind) {
      case TokenKind::Text:
        if (displayFunctions_) PrintDisplayText(t.text); else PrintText(t.text);
        break;
      case TokenKind::TwoCharEscape:
        TwoCharCommand(t.command, parser, depth);
        break;
      case TokenKind::Parameter:
        if (IsUniversalExit(t)) {
          if (depth > 0) break;  // a job boundary inside a macro means nothing
          // The finished page has to go out first, because ResetEnvironment starts a new page only
          // when the current one has no marks.
          EjectPage(false);
          ResetEnvironment();
          ReadJobControl(parser);
        } else if (t.paramChar == '%' && t.command == 'B') {
          Note("HP-GL/2 graphics are not rendered");
          parser.SkipHpgl();
        } else {
          Command(t, parser, depth);
        }
        break;
      case TokenKind::End:
        break;
    }
  }
}

// Applies job-control lines until other data or a switch of language follows. Languages other than
// PCL are noted and skipped to the next universal exit.
void Interpreter::ReadJobControl(StreamParser& parser) {
  bool changed = false;
  for (;;) {
    std::string_view rest = parser.Rest();
    std::size_t blank = 0;
    while (blank < rest.size() && (rest[blank] == ' ' || rest[blank] == '\t' || rest[blank] == '\r' ||
                                   rest[blank] == '\n' || rest[blank] == '\0'))
      ++blank;
    // Blanks are skipped only when a job-control line follows them; otherwise they stay in the
    // stream as PCL data.
    if (!IsJobControlLine(rest.substr(blank))) break;
    parser.Skip(blank);
    JobLanguage language = ApplyJobControlLine(parser.ReadLine(), defaults_);
    changed = true;
    if (language == JobLanguage::Pcl) break;
    if (language == JobLanguage::Unchanged) continue;
    if (language == JobLanguage::PclXl) Note("PCL XL data is not rendered");
    else if (language == JobLanguage::HpGl2) Note("HP-GL/2 graphics are not rendered");
    else if (language == JobLanguage::PostScript) Note("PostScript data is not rendered");
    else Note("Data in another printer language is not rendered");
    parser.SkipToUniversalExit();
    return;
  }
  // Data can also show its language by its first bytes, without an ENTER LANGUAGE line.
  std::string_view rest = parser.Rest();
  if (StartsWith(rest, ") HP-PCL XL")) {
    Note("PCL XL data is not rendered");
    parser.SkipToUniversalExit();
    return;
  }
  if (StartsWith(rest, "%!")) {
    Note("PostScript data is not rendered");
    parser.SkipToUniversalExit();
    return;
  }
  // The environment was set up before these lines were read, so it is built again with the new
  // paper and orientation.
  if (changed) ResetEnvironment();
}

// Raster and underline are closed while the old environment still holds. The stored page defaults
// then replace its paper and orientation, and font, margins and cursor are derived from that, in
// this order.
void Interpreter::ResetEnvironment() {
  FinishRaster();
  FlushUnderline();
  env_ = Environment{};
  env_.paper = defaults_.paper.value_or(PaperSize::Letter);
  env_.geometry = MakeGeometry(env_.paper, defaults_.landscape.value_or(false));
  env_.colour.Reset();
  displayFunctions_ = false;
  cursorStack_.clear();
  FontChanged();
  DefaultMargins();
  cursor_ = {env_.left, FirstLine()};
  // Temporary macros go with the reset; permanent ones stay.
  for (auto it = macros_.begin(); it != macros_.end();) {
    if (permanentMacros_.count(it->first)) {
      ++it;
    } else {
      // The size must be subtracted before erase destroys the entry, or macroBytes_ no longer
      // matches what is stored.
      macroBytes_ -= it->second->size();
      it = macros_.erase(it);
    }
  }
  // An unmarked page takes the new paper size; a marked one keeps its size and contents.
  if (!marked_) BeginPage();
}

// Fits whole lines between the top margin and half an inch above the page end. A4 portrait is
// 84168 units long: 76968 remain, 64 lines of 1200 fit, and textBottom is 3600 + 76800 = 80400. A
// line height of zero would divide by zero, so the bottom is then set directly.
void Interpreter::DefaultMargins() {
  const PageGeometry& g = env_.geometry;
  env_.top = std::min(kHalfInch, g.pageLength);
  double room = g.pageLength - env_.top - kHalfInch;
  double lines = env_.vmi > 0 ? std::floor(std::max(room, 0.0) / env_.vmi) : 0;
  env_.textBottom = env_.vmi > 0 ? env_.top + lines * env_.vmi : std::max(env_.top, g.pageLength - kHalfInch);
  env_.left = 0;
  env_.right = g.logicalWidth;
}

void Interpreter::PageSetupChanged(PaperSize paper, bool landscape) {
  // Naming the current paper and orientation again must not eject the page or move the cursor.
  if (paper == env_.paper && landscape == env_.geometry.landscape) return;
  FinishRaster();
  EjectPage(false);
  env_.paper = paper;
  env_.geometry = MakeGeometry(paper, landscape);
  DefaultMargins();
  cursor_ = {env_.left, FirstLine()};
  // EjectPage may have begun a page with the old geometry, so it is begun again. Inside an overlay
  // nothing is ejected and a marked page keeps its size.
  if (!marked_) BeginPage();
}

void Interpreter::BeginPage() {
  page_.items.clear();
  page_.width = env_.geometry.pageWidth / kUnitsPerPoint;
  page_.height = env_.geometry.pageLength / kUnitsPerPoint;
  marked_ = false;
  itemCount_ = 0;
  openRun_ = -1;
  underlineSpan_.open = false;
}

void Interpreter::EjectPage(bool always) {
  // An overlay macro may itself ask for a new page; without this test it would eject the page it
  // is being drawn on.
  if (inOverlay_ || stopped_) return;
  FinishRaster();
  FlushUnderline();
  if (!marked_ && !always) return;
  // The overlay is drawn last, on top of the page. Its number is looked up at each ejection, so a
  // macro redefined in between shows in its new form.
  if (env_.overlayEnabled && macros_.count(overlayMacro_)) {
    inOverlay_ = true;
    RunMacro(overlayMacro_, 0, true);
    FinishRaster();
    FlushUnderline();
    inOverlay_ = false;
  }
  if (result_.pages >= limits_.maxPages) {
    Note("Page limit reached: later pages are not rendered");
    result_.pageLimitReached = true;
    stopped_ = true;
    return;
  }
  sink_.EmitPage(page_);
  ++result_.pages;
  BeginPage();
  // Only the vertical position returns to the first line; x stays where it was.
  cursor_.y = FirstLine();
}

// Operation 1, the end of a definition, is handled in RunStream; one without a definition in
// progress falls to the default and does nothing.
void Interpreter::MacroControl(int operation, StreamParser& parser, const Token&, int depth) {
  switch (operation) {
    case 0:
      if (depth == 0 && !inOverlay_) {
        defining_ = true;
        // The body begins after the command that started the definition.
        defineStart_ = parser.Position();
      }
      break;
    case 2:
      RunMacro(macroId_, depth, false);
      break;
    case 3:
      RunMacro(macroId_, depth, true);
      break;
    case 4:
      env_.overlayEnabled = true;
      overlayMacro_ = macroId_;
      break;
    case 5:
      env_.overlayEnabled = false;
      break;
    case 6:
      macros_.clear();
      permanentMacros_.clear();
      macroBytes_ = 0;
      break;
    case 7:
      for (auto it = macros_.begin(); it != macros_.end();) {
        if (permanentMacros_.count(it->first)) {
          ++it;
        } else {
          macroBytes_ -= it->second->size();
          it = macros_.erase(it);
        }
      }
      break;
    case 8:
      if (auto it = macros_.find(macroId_); it != macros_.end()) {
        macroBytes_ -= it->second->size();
        macros_.erase(it);
        permanentMacros_.erase(macroId_);
      }
      break;
    case 9:
      permanentMacros_.erase(macroId_);
      break;
    case 10:
      // Only a stored macro can become permanent, so no mark is left for a number without a body.
      if (macros_.count(macroId_)) permanentMacros_.insert(macroId_);
      break;
    default:
      break;
  }
}

void Interpreter::RunMacro(int id, int depth, bool keepEnvironment) {
  // The job calls at depth 0 and a macro it runs calls at depth 1; a call from depth 2 is ignored,
  // which also ends a macro that calls itself.
  if (depth >= kMacroNesting) return;
  auto it = macros_.find(id);
  if (it == macros_.end()) return;
  std::shared_ptr<const std::string> body = it->second;  // stays alive if the macro deletes itself
  // Each run adds the body size to a total that is not reset between pages. With the default 64
  // MiB, a 1 MiB macro runs 64 times and the next call is refused.
  if (macroWork_ + body->size() > limits_.macroWorkBytes) {
    Note("Macro limit reached: further macros are not run");
    return;
  }
  macroWork_ += body->size();
  Environment savedEnv;
  Cursor savedCursor;
  bool savedDisplay = displayFunctions_;
  if (keepEnvironment) {
    savedEnv = env_;
    savedCursor = cursor_;
  }
  displayFunctions_ = false;
  StreamParser sub(*body);
  RunStream(sub, depth + 1);
  FinishRaster();
  displayFunctions_ = savedDisplay;
  if (keepEnvironment) {
    // Must come before the old environment returns, so that the macro's underline ends under the
    // macro's own settings.
    FlushUnderline();
    env_ = savedEnv;
    cursor_ = savedCursor;
    // font_ is derived from the environment but not stored in it, so it has to be resolved again.
    font_ = ResolveFont(env_.fonts[env_.activeFont]);
  }
}

InterpretResult InterpretPcl(std::string_view data, const JobDefaults& defaults, const RenderLimits& limits,
                             FontMetrics& metrics, PageSink& sink) {
  // A fresh interpreter for each call, so macros, notes and limits do not carry over between jobs.
  Interpreter interpreter(defaults, limits, metrics, sink);
  return interpreter.Run(data);
}

}  // namespace zorv::pcl
