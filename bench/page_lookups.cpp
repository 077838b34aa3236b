// What per-page database look-ups add to document analysis: a 200-page job,
// each page another customer's invoice number in blue, analysed with and
// without the form's look-up on SQLite. The baseline is the same 200 bound
// queries run straight through the ODBC layer in the same run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_stores.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace {

namespace fs = std::filesystem;
using zorv::Runtime;

// The records, the customer rows and the direct queries all count from 1 to kPages through
// Invoice(), so each page's number has exactly one row and both sides of the ratio do the same
// number of look-ups.
constexpr int kPages = 200;
constexpr int kRounds = 5;
// The word between the percent signs is also the first entry of the colours file that main writes.
// That entry's 0, 0, 255 is the colour Records() gives the invoice number, which is how a page's
// text is tied to this query.
constexpr const char* kQuery = "select email, customer from customers where invoice = '%invoice%'";

std::string Invoice(int p) { return "INV-" + std::to_string(100000 + p); }

// Builds the input of the analysis in memory: per page a PAGE line, one blue invoice number and 20
// black article lines, so 22 lines a page and 4,400 for the job.
std::string Records() {
  std::string text;
  for (int p = 1; p <= kPages; ++p) {
    text += "PAGE:" + std::to_string(p) + "\r\n";
    text += zorv::RecordLine(100, 60, 400, 82, 0, 0, 255, Invoice(p)) + "\r\n";
    for (int line = 0; line < 20; ++line)
      text += zorv::RecordLine(100, 150 + line * 18, 650, 166 + line * 18, 0, 0, 0,
                               "Article " + std::to_string(p * 100 + line)) + "\r\n";
  }
  return text;
}

// Replaces the whole file with one section. The temporary stream closes at the end of the
// statement, so the file is complete before anything reads it.
void WriteIni(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = "[TForm1]\r\n";
  for (const auto& [key, value] : values) text += key + "=" + zorv::EncodeIniValue(value) + "\r\n";
  std::ofstream(path, std::ios::binary) << text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns the fastest round, as other load on the machine can only lengthen one. With no rounds
// the result would be the starting 1e9.
template <typename F>
double Best(int rounds, F run) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// One analysis of the job, in a fresh job process state.
double Analyse(const fs::path& home, bool lookups) {
  // Only this value differs between the two variants. It is written outside Best(), so the write
  // is not timed.
  WriteIni(home / "zorvdata" / "scrivanezorvform01.ini", {{"varquery_Lines", lookups ? kQuery : ""}});
  return Best(kRounds, [&] {
    // Each round builds its own Runtime and reads the settings again inside the timed part. Both
    // variants pay for that equally, so it drops out when main subtracts one from the other.
    Runtime rt;
    rt.folders.ProgramFolder = home.string() + "/";
    rt.folders.DataRoot = home.string() + "/";
    rt.job.folders.PortTempFolder = (home / "ZORVTemp" / "port01").string();
    rt.log.EchoLostRecordsToStderr = false;
    auto& id = rt.job.identity;
    id.UserName = id.JobOwnerLower = "bench";
    id.DocumentName = "Invoices";
    id.PostScriptData = true;
    // The form's ini file changes between the two Analyse() calls, so settings read in an earlier
    // round must not carry over into this one.
    zorv::ClearStoreCaches(rt);
    zorv::ReadGlobalSettings(rt, rt.job);
    zorv::ReadFormNames(rt, rt.job);
    // Has to agree with the number of PAGE lines in records.xml; both come from kPages.
    rt.job.DocumentPageCount = kPages;
    zorv::AnalysisOptions options;
    options.RecordsFile = (home / "records.xml").string();
    zorv::AnalyseDocument(rt, options);
  });
}

}  // namespace

int main() {
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path home = fs::temp_directory_path() / ("zorv_bench_lookups_" + std::to_string(::getpid()));
  fs::create_directories(home / "zorvdata");
  fs::create_directories(home / "ZORVTemp" / "port01");
  const std::string database = (home / "crm.db").string();
  {
    // This connection lives only in its own block, so it is gone before the first measurement.
    zorv::db::Connection c;
    c.open(zorv::db::OdbcConnectionString(database));
    // The primary key gives SQLite an index on invoice, so a look-up need not scan all 200 rows.
    c.execute("create table customers (invoice text primary key, email text, customer text)");
    for (int p = 1; p <= kPages; ++p)
      c.execute("insert into customers values (?, ?, ?)",
                {Invoice(p), "customer" + std::to_string(p) + "@example.com", "Customer " + std::to_string(p)});
  }
  std::ofstream(home / "records.xml", std::ios::binary) << Records();
  // Analyse() reads these settings in every round, so they must be in place before the first call.
  // The connection string names the same database file that the direct queries open.
  WriteIni(home / "zorvdata" / "scrivanezorv.ini", {{"commandred_Value", "255"}, {"CommandGreen_Value", "0"},
                                                   {"CommandBlue_Value", "0"}, {"LogLevel_Value", "0"},
                                                   {"DefaultLanguage_Text", "EN"}, {"Form_Items", "01. Invoice"},
                                                   {"ConnectionString_Text", "Driver=SQLite3;Database=" + database}});
  std::ofstream(home / "zorvdata" / "scrivanezorvcolours01.txt", std::ios::binary)
      << "invoice\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\ncustomer\t0\t128\t0\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n";

  const double without = Analyse(home, false);
  const double with = Analyse(home, true);
  // Opening the connection is part of each timed round: one open, then 200 queries on it.
  const double direct = Best(kRounds, [&] {
    zorv::db::Connection c;
    c.open(zorv::db::OdbcConnectionString(database));
    for (int p = 1; p <= kPages; ++p)
      c.query("select email, customer from customers where invoice = ?", {Invoice(p)});
  });
  // A difference of two best times, so noise can push it below zero when look-ups cost little.
  // With 30 ms without, 42 ms with and 10 ms direct, added is 12 ms and the ratio 1.20.
  const double added = with - without;
  std::printf("analysis of %d pages: %.1f ms without look-ups, %.1f ms with; look-ups add %.1f ms\n", kPages,
              without * 1000, with * 1000, added * 1000);
  std::printf("the same %d bound queries straight through the ODBC layer: %.1f ms; added / direct = %.2f "
              "(target < 1.5)\n",
              kPages, direct * 1000, added / direct);
  // With the error code, a folder that cannot be removed does not throw after the results are
  // printed.
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
