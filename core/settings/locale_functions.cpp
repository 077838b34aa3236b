#include "core/settings/locale_functions.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// The user's locale for one category, as the environment names it; nullptr
// for the plain C locale or a locale that is not installed.
class UserLocale {
 public:
  UserLocale(int category, int mask, const char* categoryVariable) {
    const char* current = setlocale(category, nullptr);
    std::string name = current ? current : "";
    if (name.empty() || name == "C" || name == "POSIX")
      for (const char* var : {"LC_ALL", categoryVariable, "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
          name = v;
          break;
        }
    if (name.empty() || name == "C" || name == "POSIX" || StartsWith(name, "C.")) return;
    loc_ = newlocale(mask, name.c_str(), static_cast<locale_t>(0));
  }
  ~UserLocale() {
    if (loc_) freelocale(loc_);
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  std::string item(nl_item what) const { return loc_ ? Trim(nl_langinfo_l(what, loc_)) : std::string(); }

 private:
  locale_t loc_ = static_cast<locale_t>(0);
};

std::string LanguageIso() { return UserLocale(LC_ADDRESS, LC_ADDRESS_MASK, "LC_ADDRESS").item(_NL_ADDRESS_LANG_AB); }

}  // namespace

std::string WindowsLanguageAbbrev(std::string_view iso639) {
  // Windows' own abbreviations that do not begin with the ISO code.
  static constexpr std::pair<std::string_view, std::string_view> kDiffer[] = {
      {"ja", "JP"}, {"zh", "CH"}, {"id", "IN"}, {"nb", "NO"}, {"nn", "NO"}};
  std::string code = ToLower(Trim(iso639));
  for (const auto& [iso, win] : kDiffer)
    if (code == iso) return std::string(win);
  return ToUpper(FirstChars(code, 2));
}

std::string LocaleCurrencySymbol() {
  std::string symbol = UserLocale(LC_MONETARY, LC_MONETARY_MASK, "LC_MONETARY").item(INT_CURR_SYMBOL);
  return symbol.empty() ? "AUD" : FirstChars(symbol, 3);
}

std::string LocaleLanguageAbbrev() {
  std::string abbrev = WindowsLanguageAbbrev(LanguageIso());
  return abbrev.empty() ? "EN" : abbrev;
}

std::string LocaleCountryCode() {
  std::string country =
      ToUpper(UserLocale(LC_ADDRESS, LC_ADDRESS_MASK, "LC_ADDRESS").item(_NL_ADDRESS_COUNTRY_AB2));
  return country.empty() ? "NL" : country;
}

std::string LocaleLanguageCode() {
  std::string language = ToUpper(LanguageIso());
  return language.empty() ? "NL" : language;
}

std::string DateSequenceFromFormat(std::string_view format) {
  std::string order;
  auto add = [&](char letter) {
    if (order.find(letter) == std::string::npos) order += letter;
  };
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < format.size() && (format[j] == 'E' || format[j] == 'O' || format[j] == '-' || format[j] == '_' ||
                                 format[j] == '0' || format[j] == '^' || format[j] == '#'))
      ++j;
    if (j >= format.size()) break;
    switch (format[j]) {
      case 'd': case 'e': add('D'); break;
      case 'm': case 'b': case 'B': case 'h': add('M'); break;
      case 'y': case 'Y': case 'C': case 'G': case 'g': add('Y'); break;
      case 'D': add('M'); add('D'); add('Y'); break;  // %m/%d/%y
      case 'F': add('Y'); add('M'); add('D'); break;  // %Y-%m-%d
      default: break;
    }
    i = j;
  }
  return order;
}

std::string LocaleDateSequence() {
  const UserLocale time(LC_TIME, LC_TIME_MASK, "LC_TIME");
  std::string format = time.item(D_FMT);
  // The plain C locale writes dates as %m/%d/%y.
  return DateSequenceFromFormat(format.empty() ? nl_langinfo(D_FMT) : format);
}

}  // namespace zorv
