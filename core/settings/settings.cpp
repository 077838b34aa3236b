/*
 * Keeps each declared setting as one text in a vector laid out like the settings table, and
 * converts to and from lines, booleans and whole numbers at the edges. Typed getters and setters
 * find their text through slot(), which turns a name into its place in the table. The setters and
 * both kinds of reset end in store(), which drops writes that change nothing and otherwise calls
 * changed() to renew the generation, mark user edits and tell the listeners.
 */
#include "core/settings/settings.h"

#include <atomic>
#include <stdexcept>

#include "common/text/text_helpers.h"

namespace zorv {

namespace {

// Hands out generations: every Settings and every change gets a number no
// other one has had in this process.
std::uint64_t NextGeneration() {
  static std::atomic<std::uint64_t> last{0};
  // The first number handed out is 1, so 0 can stand for "no generation yet".
  return ++last;
}

// The place of `name`'s value: that of its declaration in the table (a name
// declared twice has the place of its first declaration).
std::size_t SlotIndex(std::string_view name) {
  const SettingDeclaration* d = FindSetting(name);
  if (!d) throw std::logic_error("undeclared setting " + std::string(name));
  // Pointer distance works as the index because the constructor fills values_ in table order;
  // reordering one without the other would mix up values.
  return static_cast<std::size_t>(d - SettingsTable().data());
}

}  // namespace

Settings::Settings() : generation_(NextGeneration()) {
  const std::span<const SettingDeclaration> table = SettingsTable();
  values_.reserve(table.size());
  for (const auto& d : table) values_.emplace_back(d.defaultValue);
}

std::string& Settings::slot(std::string_view name) {
  return values_[SlotIndex(name)];
}

const std::string& Settings::slot(std::string_view name) const {
  return values_[SlotIndex(name)];
}

namespace {

// A list of one empty line joins to an empty text and so reads back as no lines, while {"a", ""}
// becomes "a\n" and comes back whole.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  return joined;
}

bool IsChecked(const std::string& v) { return v == "1" || EqualsIgnoreCase(v, "true"); }

long long WholeNumber(const std::string& v, long long fallback) {
  // Spin edits may hold a fraction; they are read as the nearest integer.
  if (!IsInteger(v)) {
    try {
      std::size_t used = 0;
      std::string t = Trim(v);
      double d = std::stod(t, &used);
      // The cast cuts toward zero, so half is added away from zero first: "2.5" gives 3 and "-2.5"
      // gives -3. Trailing characters, as in "2.5x", leave `used` short of the size and give the
      // fallback.
      if (used == t.size()) return static_cast<long long>(d < 0 ? d - 0.5 : d + 0.5);
    } catch (...) {
      // Not a number at all: the fallback.
    }
    return fallback;
  }
  return ToIntDef(v, fallback);
}

}  // namespace

std::vector<std::string> SplitSettingLines(std::string_view joined) {
  std::vector<std::string> out;
  if (joined.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = joined.find('\n', start);
    // A break at the very end still yields a last, empty line: "a\n" gives "a" and "".
    out.emplace_back(joined.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

const std::string& Settings::text(TextSetting setting) const { return slot(setting.name()); }
std::vector<std::string> Settings::lines(LinesSetting setting) const { return SplitSettingLines(slot(setting.name())); }
bool Settings::checked(BoolSetting setting) const { return IsChecked(slot(setting.name())); }
long long Settings::value(IntSetting setting, long long fallback) const {
  return WholeNumber(slot(setting.name()), fallback);
}

void Settings::set(TextSetting setting, std::string_view value, SettingOrigin origin) {
  store(setting.name(), value, origin);
}
void Settings::setLines(LinesSetting setting, const std::vector<std::string>& lines, SettingOrigin origin) {
  store(setting.name(), JoinLines(lines), origin);
}
void Settings::setChecked(BoolSetting setting, bool on, SettingOrigin origin) {
  store(setting.name(), on ? "1" : "0", origin);
}
void Settings::setValue(IntSetting setting, long long number, SettingOrigin origin) {
  store(setting.name(), std::to_string(number), origin);
}

const std::string& Settings::stored(const SettingDeclaration& d) const { return slot(d.name); }
void Settings::setStored(const SettingDeclaration& d, std::string_view text, SettingOrigin origin) {
  store(d.name, text, origin);
}
void Settings::reset(const SettingDeclaration& d, SettingOrigin origin) { store(d.name, d.defaultValue, origin); }

void Settings::store(std::string_view name, std::string_view value, SettingOrigin origin) {
  std::string& s = slot(name);
  // Writing the value already held is no change: the generation stays, no listener runs, and even
  // a user's edit leaves dirty_ as it was.
  if (s == value) return;
  s.assign(value);
  changed(name, origin);
}

void Settings::onChange(Listener listener) { listeners_.push_back(std::move(listener)); }

void Settings::changed(std::string_view name, SettingOrigin origin) {
  generation_ = NextGeneration();
  if (origin == SettingOrigin::User) dirty_ = true;
  // Listeners run last, so they see the new value, generation and dirty flag. One that sets
  // another setting starts a nested round before the remaining listeners hear of this change.
  for (auto& l : listeners_) l(name, origin);
}

}  // namespace zorv
