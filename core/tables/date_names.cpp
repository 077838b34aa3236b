/*
 * Supplies day names, month names and date formats per language, and writes a date with them.
 * LanguageDateNames looks a code up in a built-in table and falls back to the names of the system
 * locale, which are read once and kept. FormatDate then walks a format string and replaces runs of
 * d, m and y by parts of the date, taking words from the names it was given. Day lists start with
 * Sunday and month lists with January, so that the fields of std::tm can index them directly.
 */
#include "core/tables/date_names.h"

#include <langinfo.h>

#include <vector>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// One row of the table: the code it is found by, the three-letter abbreviation LocaleAbbreviation
// returns, and the names. The two views point at string literals, which live as long as the
// program.
struct LanguageEntry {
  std::string_view code;
  std::string_view abbreviation;
  DateNames names;
};

// Built on first use and never changed, so references into it stay valid. Codes are compared
// exactly and are not all ISO language codes: Czech is "CZ" and Danish "DK". In the formats,
// literal words stand in quotes because FormatDate would otherwise read their d, m and y as date
// parts; the "de" of the Portuguese long format would start with the day number.
const std::vector<LanguageEntry>& Languages() {
  static const std::vector<LanguageEntry> table = {
      {"EN", "ENG",
       {"dd/mm/yyyy", "dd mmmm yyyy",
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"}}},
      {"CZ", "CSY",
       {"d.m.yyyy", "d. mmmm yyyy",
        {"ne", "po", "út", "st", "čt", "pá", "so"},
        {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"},
        {"led", "úno", "bře", "dub", "kvě", "čen", "čec", "srp", "zář", "říj", "lis", "pro"},
        {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září", "říjen", "listopad",
         "prosinec"}}},
      {"DK", "DAN",
       {"dd-mm-yyyy", "d. mmmm yyyy",
        {"sø", "ma", "ti", "on", "to", "fr", "lø"},
        {"søndag", "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "lørdag"},
        {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
        {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november",
         "december"}}},
      {"FI", "FIN",
       {"d.m.yyyy", "d. mmmm'ta 'yyyy",
        {"su", "ma", "ti", "ke", "to", "pe", "la"},
        {"sunnuntai", "maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai"},
        {"tammi", "helmi", "maalis", "huhti", "touko", "kesä", "heinä", "elo", "syys", "loka", "marras", "joulu"},
        {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kesäkuu", "heinäkuu", "elokuu", "syyskuu",
         "lokakuu", "marraskuu", "joulukuu"}}},
      {"FR", "FRA",
       {"dd/mm/yyyy", "dddd d mmmm yyyy",
        {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
        {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
        {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
        {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
         "décembre"}}},
      {"DE", "DEU",
       {"dd.mm.yyyy", "dddd, d. mmmm yyyy",
        {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
        {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
        {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
        {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
         "Dezember"}}},
      {"EL", "ELL",
       {"d/m/yyyy", "dddd, d mmmm yyyy",
        {"Κυρ", "Δευ", "Τρι", "Τετ", "Πεμ", "Παρ", "Σαβ"},
        {"Κυριακή", "Δευτέρα", "Τρίτη", "Τετάρτη", "Πέμπτη", "Παρασκευή", "Σάββατο"},
        {"Ιαν", "Φεβ", "Μαρ", "Απρ", "Μαϊ", "Ιουν", "Ιουλ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"},
        {"Ιανουάριος", "Φεβρουάριος", "Μάρτιος", "Απρίλιος", "Μάιος", "Ιούνιος", "Ιούλιος", "Αύγουστος",
         "Σεπτέμβριος", "Οκτώβριος", "Νοέμβριος", "Δεκέμβριος"}}},
      {"IT", "ITA",
       {"dd/mm/yyyy", "dddd d mmmm yyyy",
        {"dom", "lun", "mar", "mer", "gio", "ven", "sab"},
        {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"},
        {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
        {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
         "novembre", "dicembre"}}},
      {"NL", "NLD",
       {"d-m-yyyy", "dddd d mmmm yyyy",
        {"zo", "ma", "di", "wo", "do", "vr", "za"},
        {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"},
        {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
        {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
         "november", "december"}}},
      {"NO", "NOR",
       {"dd.mm.yyyy", "d. mmmm yyyy",
        {"sø", "ma", "ti", "on", "to", "fr", "lø"},
        {"søndag", "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "lørdag"},
        {"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "des"},
        {"januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
         "desember"}}},
      {"PO", "PLK",
       {"yyyy-mm-dd", "d mmmm yyyy",
        {"nie", "pon", "wto", "śro", "czw", "pią", "sob"},
        {"niedziela", "poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota"},
        {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "paź", "lis", "gru"},
        {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec", "sierpień", "wrzesień", "październik",
         "listopad", "grudzień"}}},
      {"PT", "PTG",
       {"dd-mm-yyyy", "dddd, d' de 'mmmm' de 'yyyy",
        {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"},
        {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"},
        {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
        {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
         "novembro", "dezembro"}}},
      {"ES", "ESP",
       {"dd/mm/yyyy", "dddd, d' de 'mmmm' de 'yyyy",
        {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
        {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
        {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"},
        {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
         "noviembre", "diciembre"}}},
      {"SV", "SVE",
       {"yyyy-mm-dd", "'den 'd mmmm yyyy",
        {"sö", "må", "ti", "on", "to", "fr", "lö"},
        {"söndag", "måndag", "tisdag", "onsdag", "torsdag", "fredag", "lördag"},
        {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
        {"januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober",
         "november", "december"}}},
      {"RU", "RUS",
       {"dd.mm.yyyy", "d mmmm yyyy 'г.'",
        {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"},
        {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"},
        {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"},
        {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь", "ноябрь",
         "декабрь"}}},
      {"IL", "HEB",
       {"dd/mm/yyyy", "dddd dd mmmm yyyy",
        {"א'", "ב'", "ג'", "ד'", "ה'", "ו'", "ש'"},
        {"יום ראשון", "יום שני", "יום שלישי", "יום רביעי", "יום חמישי", "יום שישי", "שבת"},
        {"ינו", "פבר", "מרץ", "אפר", "מאי", "יונ", "יול", "אוג", "ספט", "אוק", "נוב", "דצמ"},
        {"ינואר", "פברואר", "מרץ", "אפריל", "מאי", "יוני", "יולי", "אוגוסט", "ספטמבר", "אוקטובר", "נובמבר",
         "דצמבר"}}},
  };
  return table;
}

// The system's short date format (strftime letters) in date-format letters.
std::string FromStrftime(std::string_view fmt) {
  std::string out;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    // Ordinary characters are copied, and so is a lone "%" at the very end, which has no letter
    // after it.
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    // The letter is consumed here together with its "%": "%d.%m.%Y" becomes "dd.mm.yyyy".
    switch (fmt[++i]) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'b': case 'h': out += "mmm"; break;
      case 'B': out += "mmmm"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'F': out += "yyyy-mm-dd"; break;
      case 'D': out += "mm/dd/yy"; break;
      // Other letters and flags are dropped without a trace. For "%-d" the "-" is dropped and the
      // d is then copied as an ordinary character, which gives "d", the day without a leading
      // zero.
      default: break;
    }
  }
  return out;
}

// nl_langinfo answers for the locale in effect at the moment of the call; a program that has not
// called setlocale gets the "C" locale with English names. Its short format "%m/%d/%y" becomes
// "mm/dd/yy".
DateNames ReadLocaleNames() {
  DateNames n;
  n.ShortDateFormat = FromStrftime(nl_langinfo(D_FMT));
  // Covers a locale whose format is empty or consists only of conversions that FromStrftime drops.
  if (n.ShortDateFormat.empty()) n.ShortDateFormat = "dd/mm/yyyy";
  // The long format is fixed; only the words put into it come from the locale.
  n.LongDateFormat = "dddd, d mmmm yyyy";
  // DAY_1 and ABDAY_1 stand for Sunday, which matches tm_wday 0. The loops rely on the constants
  // of each group being consecutive.
  for (int i = 0; i < 7; ++i) {
    n.ShortDayNames[i] = nl_langinfo(static_cast<nl_item>(ABDAY_1 + i));
    n.LongDayNames[i] = nl_langinfo(static_cast<nl_item>(DAY_1 + i));
  }
  for (int i = 0; i < 12; ++i) {
    n.ShortMonthNames[i] = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
    n.LongMonthNames[i] = nl_langinfo(static_cast<nl_item>(MON_1 + i));
  }
  return n;
}

// Pads to two digits: 5 gives "05" and 12 gives "12". FormatDate uses it for days, months and
// two-digit years.
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// Needs the code exactly as in the table: "DE" gives "DEU", while "de" or an unknown code gives an
// empty view.
std::string_view LocaleAbbreviation(std::string_view languageCode) {
  for (const auto& l : Languages())
    if (l.code == languageCode) return l.abbreviation;
  return {};
}

const DateNames& LocaleDateNames() {
  // Read once, at the first call. A setlocale after that no longer changes the names, so the
  // locale has to be set before any date is written with them.
  static const DateNames names = ReadLocaleNames();
  return names;
}

const DateNames& LanguageDateNames(std::string_view languageCode) {
  // The loop variable must stay a reference: the function returns a reference to the names inside
  // it, and a copy would be gone on return. An empty, lower-case or unknown code ends at the
  // locale names.
  for (const auto& l : Languages())
    if (l.code == languageCode) return l.names;
  return LocaleDateNames();
}

// With the German names and their long format "dddd, d. mmmm yyyy", a date with tm_wday 2, tm_mday
// 5, tm_mon 2 and tm_year 124 gives "Dienstag, 5. März 2024". The caller must fill in tm_wday (0
// to 6) and tm_mon (0 to 11) correctly: they index the name lists unchecked, and the weekday is
// not worked out from the date.
std::string FormatDate(const DateNames& names, std::string_view format, const std::tm& date) {
  std::string out;
  // The loop header does not advance i; each branch has to move it past what it has used, or the
  // loop would not end.
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    // Text between two equal quotes is copied as it stands: "mmmm'ta 'yyyy" with the Finnish names
    // gives "maaliskuuta 2024".
    if (c == '\'' || c == '"') {
      std::size_t end = format.find(c, i + 1);
      // A quote that is never closed takes the rest of the format as text; i then lands beyond the
      // end and the loop stops.
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // Setting this bit turns an ASCII capital into its small letter, so "DD" works like "dd".
    // Bytes of multi-byte UTF-8 characters keep their high bit, cannot match d, m or y, and are
    // copied unchanged.
    char lower = static_cast<char>(c | 0x20);
    if (lower != 'd' && lower != 'm' && lower != 'y') {
      out += c;
      ++i;
      continue;
    }
    // The length of the run selects the form, and capitals and small letters count together: "Dd"
    // is a run of two.
    std::size_t run = 1;
    while (i + run < format.size() && (format[i + run] | 0x20) == lower) ++run;
    i += run;
    if (lower == 'd') {
      switch (run) {
        case 1: out += std::to_string(date.tm_mday); break;
        case 2: out += TwoDigits(date.tm_mday); break;
        case 3: out += names.ShortDayNames[date.tm_wday]; break;
        case 4: out += names.LongDayNames[date.tm_wday]; break;
        // Five d's insert the whole short format and six or more the long one, by a nested call.
        // The nesting ends because the formats in the language table have runs of at most four
        // d's; a new format there must keep to that.
        case 5: out += FormatDate(names, names.ShortDateFormat, date); break;
        default: out += FormatDate(names, names.LongDateFormat, date); break;
      }
    } else if (lower == 'm') {
      switch (run) {
        // tm_mon counts from 0, so the number needs the + 1 while the name lists take it as it is.
        case 1: out += std::to_string(date.tm_mon + 1); break;
        case 2: out += TwoDigits(date.tm_mon + 1); break;
        case 3: out += names.ShortMonthNames[date.tm_mon]; break;
        default: out += names.LongMonthNames[date.tm_mon]; break;
      }
    } else {
      const int year = date.tm_year + 1900;
      // One or two y's give the last two digits, 2007 becoming "07"; three or more give the full
      // year.
      out += run <= 2 ? TwoDigits(year % 100) : std::to_string(year);
    }
  }
  return out;
}

}  // namespace zorv
