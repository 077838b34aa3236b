// The console's operations around the accounting packages: marking the
// ERP's print layouts, the help of a document-package link field, and the
// automation test this platform cannot run.
#include "common/text/text_helpers.h"
#include "core/job/lookup_query.h"
#include "delivery/database/erp_links.h"

namespace zorv {
namespace {

// The layouts' document numbers and business partners get the colours the
// analysis looks for.
constexpr std::string_view kDocumentNumberFields =
    "UPDATE RITM SET FGRed = 2, FGGreen = 2, FGBlue = 2\r\n"
    "FROM [dbo].[RITM] T0 INNER JOIN [dbo].[RDOC] T1 ON T0.DocCode = T1.DocCode\r\n"
    "WHERE (T0.DocCode LIKE 'QUT%' OR T0.DocCode LIKE 'RDR%' OR T0.DocCode LIKE 'DLN%' OR T0.DocCode LIKE 'INV%' OR "
    "T0.DocCode LIKE 'RIN%' OR T0.DocCode LIKE 'POR%') \r\n"
    "AND T0.FileName IS NOT NULL AND T0.FieldNum = 'DocNum' AND T1.DocName NOT LIKE '%(System)'";
// Built like the statement above, but for the CardCode field of other layouts and with colour
// value 1 instead of 2. The two values must stay different to keep both kinds of field apart.
constexpr std::string_view kPartnerFields =
    "UPDATE RITM SET FGRed = 1, FGGreen = 1, FGBlue = 1\r\n"
    "FROM [dbo].[RITM] T0 INNER JOIN [dbo].[RDOC] T1 ON T0.DocCode = T1.DocCode\r\n"
    "WHERE (T0.DocCode LIKE 'CHO%' OR T0.DocCode LIKE 'JDT5%' OR T0.DocCode LIKE 'AGE%') \r\n"
    "AND T0.FileName IS NOT NULL AND T0.FieldNum = 'CardCode' AND T1.DocName NOT LIKE '%(System)'";

// ErpLinkTypeHelp prints the pairs in this order, without sorting.
constexpr std::pair<std::string_view, std::string_view> kLinkTypes[] = {
    {"ART", "Artikel"},        {"ASO", "Assemblage"},     {"CRD", "Crediteur"},      {"DGB", "Dagboek"},
    {"DEB", "Debiteur"},       {"DOP", "Dienstopdracht"}, {"DOS", "Dossier"},        {"OPD", "Factuuropdracht"},
    {"INK", "Inkoopfaktuur"},  {"IKO", "Inkooporder"},    {"KPL", "Kostenplaats"},   {"NGL", "Niet gelinkt"},
    {"ABO", "Abonnement"},     {"OFF", "Offerte"},        {"PRS", "Persoon"},        {"PRJ", "Project"},
    {"REL", "Relatie"},        {"UUR", "Uursoort"},       {"ACT", "Vaste activa"},   {"VRK", "Verkoopfactuur"},
    {"VKO", "Verkooporder"}};

// The statements name the administrator's databases, not document text.
std::string WithDatabases(const Process& rt, std::string_view statement) {
  // Only the two complete placeholders are replaced, in either case of letters; the percent signs
  // of the LIKE patterns stay as they are.
  std::string s(statement);
  ReplaceAllIgnoreCase(s, "%database%", rt.settings.text(S::databasename_Text));
  ReplaceAllIgnoreCase(s, "%triggerdatabase%", rt.settings.text(S::TriggerDatabaseName_Text));
  return s;
}

}  // namespace

// Adding 1000000 and cutting the first digit keeps the leading zeros: 12 and 3 give 1012003, then
// "012003". This holds for counts from 0 to 999; a second count of 1000 would carry into the first
// three digits.
std::string FormsLinkStatus(long long first, long long second) {
  return std::to_string(1000000 + 1000 * first + second).substr(1);
}

ErpFormsLink LinkFormsToErp(const Process& rt, JobState& job) {
  ErpFormsLink out;
  try {
    // Drops the connection the job still holds before a new one is requested with the console's
    // current setting.
    job.LookupConnection.reset();
    db::Connection& c = JobConnection(job, rt.settings.text(S::ConnectionString_Text));
    const long long a = c.execute(WithDatabases(rt, kDocumentNumberFields));
    const long long b = c.execute(WithDatabases(rt, kPartnerFields));
    // A negative row count is raised to 0 first. With -1 and 3 the sum would be 999003, one digit
    // short, and the status would lose its fixed form.
    out.Message = rt.brand.BrandName + " forms successfully linked to SAP B1 Forms\r\n(Status: " +
                  FormsLinkStatus(std::max(a, 0LL), std::max(b, 0LL)) + ")";
  } catch (const std::exception& e) {
    // On failure Message stays empty and the masked error text travels in Result alone.
    out.Result = Outcome::Failed(MaskConnectionText(e.what()));
  }
  return out;
}

// Pairs the field names with the semicolon-separated values by position. Without document
// management "001;70" gives "Database: 001" and "LinkCode: 70". The list of names drives the loop,
// so values beyond the last name are not shown.
std::string ErpLinkFieldHelp(const Process& rt, std::string_view fieldText) {
  const bool documentManagement = rt.settings.checked(S::Unit4HasDocumentManagement_Checked);
  std::string fields = documentManagement ? "Database,LinkType,LinkCode,Documentpath,Subject,Description,Category,Reference"
                                          : "Database,LinkCode,Documentpath,Description";
  std::string values(fieldText);
  std::string out;
  bool first = true;
  while (!fields.empty()) {
    out += SplitFirst(fields, ",") + ": " + SplitFirst(values, ";") + "\r\n";
    if (first && Trim(rt.settings.text(S::Unit4UserID_Text)).empty())
      out += "User ID: niet gevonden!\r\nPassword: " + rt.settings.text(S::Unit4Password_Text) + "\r\n";
    first = false;
  }
  return out;
}

// The heading already ends its line and each entry starts with a line break, which leaves one
// blank line before "ART=Artikel" and no line break after the last entry.
std::string ErpLinkTypeHelp() {
  std::string out = "Link types:\r\n";
  for (const auto& [code, name] : kLinkTypes) out += "\r\n" + std::string(code) + "=" + std::string(name);
  return out;
}

Outcome TestErpAutomation(const Process&) { return Outcome::Failed("not available on this platform"); }

}  // namespace zorv
