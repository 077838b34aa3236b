#include "core/job/variable_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/tables/date_names.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace {

struct DateTimeParts {
  std::tm tm{};
  int millis = 0;
};

DateTimeParts LocalParts(std::chrono::system_clock::time_point t) {
  DateTimeParts p;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  p.millis = static_cast<int>(ms - static_cast<long long>(secs) * 1000);
  localtime_r(&secs, &p.tm);
  return p;
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string Three(int v) { return v < 10 ? "00" + std::to_string(v) : v < 100 ? "0" + std::to_string(v) : std::to_string(v); }

// A folder text with exactly one trailing separator.
std::string FolderWithSlash(std::string_view folder) {
  std::string f = Trim(folder);
  while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f + "/";
}

constexpr std::pair<std::string_view, std::string_view> kUserFields[] = {
    {"%fullname%", "fullname"},        {"%domain%", "domain"},
    {"%sapuser%", "domain"},           {"%loginname%", "domain"},
    {"%mapiprofile%", "domain"},       {"%mapipassword%", "password"},
    {"%company%", "company"},          {"%department%", "department"},
    {"%officelocation%", "officelocation"}, {"%title%", "title"},
    {"%position%", "title"},           {"%emailaddress%", "emailaddress"},
    {"%faxnumber%", "faxnumber"},      {"%officephone%", "officephone"},
    {"%homephone%", "homephone"},      {"%mobilephone%", "homephone"},
    {"%remarks%", "remarks"},          {"%address%", "address"},
};

constexpr std::pair<std::string_view, TextSetting> kVendorVariables[] = {
    {"vendorabn", S::BilvaneVendorABN_Text},
    {"vendorduns", S::BilvaneVendorDUNS_Text},
    {"vendorcibn", S::BilvaneVendorCIBN_Text},
    {"vendorabnbranch", S::BilvaneVendorABNBranch_Text},
    {"vendorcompanyname", S::BilvaneVendorCompanyName_Text},
    {"vendoraddress1", S::BilvaneVendorAddress1_Text},
    {"vendoraddress2", S::BilvaneVendorAddress2_Text},
    {"vendorsuburb", S::BilvaneVendorSuburb_Text},
    {"vendorstate", S::BilvaneVendorState_Text},
    {"vendorpostcode", S::BilvaneVendorPostcode_Text},
    {"vendorphone", S::BilvaneVendorPhone_Text},
    {"vendorfax", S::BilvaneVendorFax_Text},
    {"vendoremail", S::BilvaneVendorEmail_Text},
    {"vendorcontact", S::BilvaneVendorContactName_Text},
};

constexpr std::string_view kDateNameVariables[] = {"%longdate%", "%shortdate%", "%date%", "%usdate%", "%mmm%",
                                                   "%mmmm%",     "%ddd%",       "%dddd%", "%ddddd%", "%dddddd%"};

std::string ReplaceMarkers(std::string value) {
  ReplaceAllExact(value, "\xFD\xFA", " ");
  ReplaceAllExact(value, "\xFD\xFB", "\r\n");
  ReplaceAllExact(value, "\xFD\xFC", "<br>");
  return value;
}

class Expander {
 public:
  Expander(const Process& rt, JobState& job, std::string_view text, const VariableOptions& options)
      : rt_(rt), job_(job), id_(job.identity), opt_(options), text_(text) {}

  std::string Run(std::string_view userArg) {
    if (Trim(text_).empty()) return text_;
    // Most texts hold no variable at all: then only a mapped drive may change them.
    if (text_.find('%') != std::string::npos) {
      TaskVariables();
      const std::string documentRoot = FolderWithSlash(rt_.settings.text(S::DocumentRoot_Text));
      PutFolder("%documentroot%\\", documentRoot);
      PutFolder("%documentroot%/", documentRoot);
      PutFolder("%documentroot%", documentRoot);
      const std::string queueDirectory = FolderWithSlash(id_.QueueDirectory);
      PutFolder("%queuedirectory%\\", queueDirectory);
      PutFolder("%queuedirectory%/", queueDirectory);
      PutFolder("%queuedirectory%", queueDirectory);
    }
    MappedDrive();

    std::string user(userArg);
    if (Trim(user).empty() || user == kCreatorOwner || user == kNoTo || user == kNoCc || user == kNoBcc ||
        user == kNoOverrule)
      user = id_.JobOwnerLower;
    user_ = user;

    const long long level = rt_.settings.value(S::Recursionlevel_Value, 2);
    for (long long pass = 0; pass < level; ++pass) {
      if (text_.find('%') == std::string::npos) return text_;
      JobValues();
      DateParts();
      DateNameParts();
      TimeAndMail();
      JobTitleParts();
      JobUserAndFolders();
      UserFields();
      FormVariables();
    }
    NamedLists(rt_.users.ErpQueryColumnList, rt_.users.ErpQueryValueList);
    NamedLists(rt_.company.CompanyKeyList, rt_.company.CompanyValueList);
    return text_;
  }

 private:
  // A value that comes from the job, its document or its user.
  std::string Shape(std::string value) const {
    if (opt_.ValuesForFileName) {
      for (char& c : value)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
      if (!value.empty() && value.find_first_not_of('.') == std::string::npos) value = std::string(value.size(), '_');
    }
    if (opt_.QuoteValuesForSql) value = QuoteSql(value);
    if (opt_.EncodeValue) value = opt_.EncodeValue(value);
    return value;
  }
  // A folder of the system or its settings: it stays a path.
  std::string ShapeFolder(std::string value) const {
    if (opt_.QuoteValuesForSql) value = QuoteSql(value);
    if (opt_.EncodeValue) value = opt_.EncodeValue(value);
    return value;
  }

  bool Has(std::string_view name) const { return ContainsIgnoreCase(text_, name); }
  void Put(std::string_view name, const std::string& value) {
    if (Has(name)) ReplaceAllIgnoreCase(text_, name, Shape(value));
  }
  void PutFolder(std::string_view name, const std::string& value) {
    if (Has(name)) ReplaceAllIgnoreCase(text_, name, ShapeFolder(value));
  }

  void TaskVariables() {
    if (!Has("%var")) return;
    for (int i = 1; i <= 10; ++i) {
      const std::size_t index = static_cast<std::size_t>(i) + 4;  // the 6th to 15th parameter
      Put("%var" + std::to_string(i) + "%",
          index < rt_.Parameters.size() ? StoredTextToUtf8(rt_.Parameters[index]) : std::string());
    }
  }

  void MappedDrive() {
    if (text_.size() < 3) return;
    const std::string head = ToLower(text_.substr(0, 3));
    for (std::size_t i = 0; i < rt_.NetworkDriveList.size(); ++i) {
      if (head != rt_.NetworkDriveList[i]) continue;
      if (i < rt_.UncPathList.size()) text_ = rt_.UncPathList[i] + text_.substr(3);
      return;
    }
  }

  void JobValues() {
    const std::string lower = ToLower(text_);
    auto put = [&](std::string_view name, auto&& value) {
      if (lower.find(name) != std::string::npos) Put(name, value());
    };
    put("%page%", [&] { return std::to_string(job_.CurrentPage); });
    put("%computername%", [&] { return ToUpper(id_.MachineName); });
    put("%documentname%", [&] { return id_.DocumentName; });
    put("%docname%", [&] { return DocNameOf(id_.DocumentName); });
    put("%documentnumber%", [&] { return DocumentNumberOf(id_.DocumentName); });
    put("%jobname%", [&] { return id_.DocumentName; });
    put("%queuename%", [&] { return std::string(); });
    if (lower.find("%queuedirectory%") != std::string::npos) PutFolder("%queuedirectory%", id_.QueueDirectory);
    put("%portname%", [&] { return id_.JobPort; });
    put("%portnumber%", [&] { return id_.PortNumber; });
    put("%formnumber%", [&] { return job_.CurrentForm; });
    put("%language%", [&] { return job_.CurrentLanguage; });
    if (lower.find("%temproot%") != std::string::npos) {
      PutFolder("%temproot%\\", FolderWithSlash(job_.folders.PortTempFolder));
      PutFolder("%temproot%/", FolderWithSlash(job_.folders.PortTempFolder));
      PutFolder("%temproot%", FolderWithSlash(job_.folders.PortTempFolder));
    }
    put("%formname%", [&] { return rt_.settings.text(S::Form_Text); });
    put("%tray%", [&] { return std::to_string(id_.JobTray); });
  }

  void DateParts() {
    const DateTimeParts t = LocalParts(id_.JobTime);
    const int year = t.tm.tm_year + 1900;
    const int week = IsoWeekNumber(t.tm);
    const std::string quarter = std::to_string(t.tm.tm_mon / 3 + 1);
    Put("%yyyy%", std::to_string(year));
    Put("%yy%", Two(year % 100));
    Put("%mm%", Two(t.tm.tm_mon + 1));
    Put("%w%", std::to_string(week));
    Put("%ww%", Two(week));
    Put("%q%", quarter);
    Put("%qq%", quarter);
    Put("%dd%", Two(t.tm.tm_mday));
    Put("%hh%", Two(t.tm.tm_hour));
    Put("%nn%", Two(t.tm.tm_min));
    Put("%ss%", Two(t.tm.tm_sec));
    Put("%z%", std::to_string(t.millis));
    Put("%zzz%", Three(t.millis));
  }

  void DateNameParts() {
    if (std::none_of(std::begin(kDateNameVariables), std::end(kDateNameVariables),
                     [this](std::string_view n) { return Has(n); }))
      return;
    const DateNames& names = LanguageDateNames(job_.CurrentLanguage);
    const std::tm tm = LocalParts(id_.JobTime).tm;
    Put("%longdate%", FormatDate(names, names.LongDateFormat, tm));
    Put("%shortdate%", FormatDate(names, names.ShortDateFormat, tm));
    Put("%date%", FormatDate(names, "d mmmm yyyy", tm));
    Put("%usdate%", FormatDate(names, "mmmm d yyyy", tm));
    Put("%mmm%", names.ShortMonthNames[tm.tm_mon]);
    Put("%mmmm%", names.LongMonthNames[tm.tm_mon]);
    Put("%ddd%", names.ShortDayNames[tm.tm_wday]);
    Put("%dddd%", names.LongDayNames[tm.tm_wday]);
    Put("%ddddd%", FormatDate(names, names.ShortDateFormat, tm));
    Put("%dddddd%", FormatDate(names, names.LongDateFormat, tm));
  }

  void TimeAndMail() {
    if (Has("%time%")) {
      const std::tm tm = LocalParts(id_.JobTime).tm;
      Put("%time%", Two(tm.tm_hour) + ":" + Two(tm.tm_min) + ":" + Two(tm.tm_sec));
    }
    PutFolder("%desktop%", rt_.DesktopFolder);
    PutFolder("%mydocuments%", rt_.DocumentsFolder);
    Put("%email%", std::string(opt_.EmailAddress));
    Put("%emaildomain%", EmailDomainOf(opt_.EmailAddress));
  }

  void JobTitleParts() {
    static constexpr std::string_view kRef = "%jobtitle%(";
    for (int round = 0; round < 10; ++round) {
      const std::size_t at = FindIgnoreCase(text_, kRef);
      if (at == std::string::npos) break;
      const std::size_t close = text_.find(')', at);
      if (close == std::string::npos || close - at >= 18) break;
      std::string inside = text_.substr(at + kRef.size(), close - at - kRef.size());
      long long from = 1, to = 80;
      if (inside.find(',') != std::string::npos) {
        std::string first = SplitAtComma(inside);
        from = ToIntDef(first, 1);
        to = ToIntDef(inside, 80);
      }
      if (to < from) from = to;
      text_.replace(at, close - at + 1, Shape(CharRange(id_.JobTitle, from, to)));
    }
    Put("%jobtitle%", id_.JobTitle);
  }

  void JobUserAndFolders() {
    Put("%username%", id_.UserName);
    Put("%printername%", id_.JobPrinter);
    Put("%location%", id_.PrinterLocation);
    if (Has("%userdir%"))
      PutFolder("%userdir%", JoinPath(UserRootFolder(rt_), ConfinedComponent(UserFolderName(id_.UserName))));
    PutFolder("%programroot%\\", WithTrailingSlash(rt_.folders.ProgramFolder));
    PutFolder("%programroot%/", WithTrailingSlash(rt_.folders.ProgramFolder));
    PutFolder("%programroot%", WithTrailingSlash(rt_.folders.ProgramFolder));
  }

  void UserFields() {
    for (const auto& [name, field] : kUserFields)
      if (Has(name)) Put(name, GetUserField(rt_.users, id_.JobOwnerLower, user_, field));
  }

  std::size_t SlotCount() const {
    return job_.VariableDefinitions.empty() ? 0 : std::min<std::size_t>(199, job_.VariableDefinitions.size() - 1);
  }

  std::string Captured(std::size_t n) const {
    return n < job_.CapturedVariables.size() ? job_.CapturedVariables[n] : std::string();
  }

  void FormVariables() {
    const std::size_t slots = SlotCount();
    if (slots == 0) return;
    if (opt_.BlankFormVariables) {
      for (std::size_t n = 1; n <= slots; ++n)
        ReplaceAllIgnoreCase(text_, "%" + job_.VariableDefinitions[n].Name + "%", "");
      return;
    }
    if (rt_.brand.BrandMode == BrandKind::Invoice) VendorValues(slots);
    for (std::size_t n = 1; n <= slots; ++n) {
      const VariableDefinition& def = job_.VariableDefinitions[n];
      const std::string number = "%" + std::to_string(n) + "%";
      ReplaceAllIgnoreCase(text_, "%" + def.Name + "%", number);
      std::string value = Captured(n);
      if (Trim(value).empty() && def.DefaultValue.find('?') == std::string::npos) value = def.DefaultValue;
      value = ReplaceMarkers(value);
      FillReferences(number, value);
      FillReferences("%" + std::to_string(n + 64) + "%", value);
    }
  }

  void VendorValues(std::size_t slots) {
    if (job_.CapturedVariables.size() < slots + 1) job_.CapturedVariables.resize(slots + 1);
    for (std::size_t n = 1; n <= slots; ++n) {
      if (!job_.CapturedVariables[n].empty()) continue;
      for (const auto& [name, setting] : kVendorVariables)
        if (EqualsIgnoreCase(job_.VariableDefinitions[n].Name, name))
          job_.CapturedVariables[n] = rt_.settings.text(setting);
    }
  }

  // Each reference, with an optional "(from,to)" right behind it, becomes
  // the value or that part of it. Inserted text is not searched again.
  void FillReferences(const std::string& reference, const std::string& value) {
    std::size_t pos = 0;
    while ((pos = text_.find(reference, pos)) != std::string::npos) {
      std::size_t end = pos + reference.size();
      std::string part = value;
      if (end < text_.size() && text_[end] == '(') {
        const std::size_t close = text_.find(')', end);
        if (close != std::string::npos) {
          const std::string inside = text_.substr(end + 1, close - end - 1);
          const std::size_t comma = inside.find(',');
          if (inside.size() >= 3 && inside.size() <= 5 && comma != std::string::npos) {
            const std::string f = inside.substr(0, comma), t = inside.substr(comma + 1);
            if (IsInteger(f) && IsInteger(t)) {
              const long long from = ToIntDef(f, 0), to = ToIntDef(t, 0);
              if (from >= 1 && (to < 0 || to >= from)) {
                end = close + 1;
                if (to > 0) {
                  part = CharRange(value, from, to);
                } else {
                  const long long last = static_cast<long long>(CharCount(value)) + to;
                  part = last >= from ? CharRange(value, from, last) : std::string();
                }
              }
            }
          }
        }
      }
      const std::string inserted = Shape(part);
      text_.replace(pos, end - pos, inserted);
      pos += inserted.size();
    }
  }

  void NamedLists(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (text_.find('%') == std::string::npos) return;
      Put("%" + names[i] + "%", i < values.size() ? values[i] : std::string());
    }
  }

  const Process& rt_;
  JobState& job_;
  const JobIdentity& id_;
  const VariableOptions& opt_;
  std::string text_;
  std::string user_;
};

}  // namespace

std::string ApplyVariables(const Process& rt, JobState& job, std::string_view text, std::string_view user) {
  return ApplyVariables(rt, job, text, user, VariableOptions{});
}

std::string ApplyVariables(const Process& rt, JobState& job, std::string_view text, std::string_view user,
                           const VariableOptions& options) {
  return Expander(rt, job, text, options).Run(user);
}

std::string ApplyDateTimeGuid(std::string_view textIn) {
  std::string text(textIn);
  if (ContainsIgnoreCase(text, "%currentdatetime%")) {
    const DateTimeParts t = LocalParts(std::chrono::system_clock::now());
    const std::string stamp = Two((t.tm.tm_year + 1900) % 100) + Two(t.tm.tm_mon + 1) + Two(t.tm.tm_mday) +
                              std::to_string(t.tm.tm_hour) + Two(t.tm.tm_min) + Two(t.tm.tm_sec) + Three(t.millis);
    ReplaceAllIgnoreCase(text, "%currentdatetime%", stamp);
  }
  if (ContainsIgnoreCase(text, "%guid%")) ReplaceAllIgnoreCase(text, "%guid%", NewGuidText());
  return text;
}

void ApplySubstringModifier(std::string& text, std::string_view reference, std::string_view valueIn,
                            std::string (*encode)(std::string_view)) {
  const auto put = [encode](std::string part) { return encode ? encode(part) : part; };
  const std::string open = std::string(reference) + "(";
  std::size_t pos = 0;
  while ((pos = FindIgnoreCase(text, open, pos)) != std::string::npos) {
    const std::size_t inner = pos + open.size();
    const std::string window = text.substr(inner, 8);
    const std::size_t close = window.find(')');
    if (close == std::string::npos) {
      pos = inner;
      continue;
    }
    std::string modifier = window.substr(0, close);
    std::string rest = modifier;
    const long long from = ToIntDef(SplitAtComma(rest), 0);
    const long long to = ToIntDef(rest, 0);
    if (to >= from && from != 0) {
      const std::string part = put(CharRange(valueIn, from, to));
      text.replace(pos, open.size() + modifier.size() + 1, part);
      pos += part.size();
    } else {
      pos = inner + modifier.size() + 1;
    }
  }
  ReplaceAllIgnoreCase(text, reference, put(std::string(valueIn)));
}

std::string DocNameOf(std::string_view name) {
  const std::size_t dash = name.find(" - ");
  if (dash == std::string_view::npos) return std::string(name);
  std::string part(name.substr(dash + 3));
  const std::size_t chars = CharCount(part);
  if (chars < 5) return std::string(name);
  // Where the last five characters begin.
  std::size_t start = part.size();
  for (int counted = 0; counted < 5 && start > 0;) {
    --start;
    if ((static_cast<unsigned char>(part[start]) & 0xC0) != 0x80) ++counted;
  }
  const std::size_t dot = part.rfind('.');
  if (dot != std::string::npos && dot >= start) part.erase(dot);
  return part;
}

std::string DocumentNumberOf(std::string_view text) { return KeepDigits(text); }

std::string EmailDomainOf(std::string_view address) {
  const std::size_t at = address.find('@');
  return at == std::string_view::npos ? std::string() : std::string(address.substr(at + 1));
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return ToLower(text).find(ToLower(part)) != std::string::npos;
}

std::string SplitAtComma(std::string& text) { return SplitFirst(text, ","); }

std::string CharRange(std::string_view text, long long from, long long to) {
  if (from < 1) from = 1;
  if (to < from) return {};
  std::string out;
  long long index = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    DecodeUtf8At(text, i, len);
    ++index;
    if (index > to) break;
    if (index >= from) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

int IsoWeekNumber(const std::tm& date) {
  auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
  auto weeksIn = [&p](int y) { return (p(y) == 4 || p(y - 1) == 3) ? 53 : 52; };
  const int year = date.tm_year + 1900;
  const int isoWeekday = date.tm_wday == 0 ? 7 : date.tm_wday;
  const int week = (date.tm_yday + 1 - isoWeekday + 10) / 7;
  if (week < 1) return weeksIn(year - 1);
  if (week > weeksIn(year)) return 1;
  return week;
}

}  // namespace zorv
