// The accounting link: the archived PDF stored as the document of its
// booking in the accounting database, in one transaction.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"
#include "core/path_map.h"
#include "core/job/sql_filler.h"
#include "delivery/database/erp_booking_link.h"
#include "delivery/database/erp_links.h"

namespace zorv {
namespace {

using db::DbParam;

// Insert and Count both pad these two texts to 30 characters. The widths must stay equal, because
// the counter row is found by comparing the padded values.
constexpr std::string_view kCategory = "Attachments";
constexpr std::string_view kSubCategory = "artlnk";

// Widens only and never cuts: "7" with width 3 and '0' on the left gives "007", while "1234" with
// width 3 comes back unchanged.
std::string PadTo(std::string text, std::size_t width, char fill, bool left) {
  if (text.size() < width) {
    if (left) text.insert(0, width - text.size(), fill);
    else text.append(width - text.size(), fill);
  }
  return text;
}

// The values of one amutak row joined to its cicmpy row, all kept as text. AttachmentId is empty
// until the booking has a document; Run then fills it with the new row's id.
struct Booking {
  std::string Bkjrcode, Dagbknr, Bkstnr, Docnumber, Betaalref, Faktuurnr, Crdnr, Debnr, CntId, CmpWwn, AttachmentId;
};

// Looks at the first row only, so the ORDER BY of a query decides which record is used. No rows,
// an unknown column and a NULL all come back as empty text, and callers cannot tell them apart.
std::string Cell(const db::DbResult& r, std::string_view column) {
  if (r.rows.empty()) return {};
  for (std::size_t c = 0; c < r.columns.size(); ++c)
    if (EqualsIgnoreCase(r.columns[c], column)) return r.rows[0][c].value_or("");
  return {};
}

// Used for the three columns that take the user's RES_ID: a user without a HUMRES row yields a
// default DbParam there instead of an empty string.
DbParam TextOrNull(const std::string& value) { return value.empty() ? DbParam{} : DbParam{value}; }

// Does the database work for one document on a connection it borrows and does not own. Run finds
// the booking, then either updates the linked document row or calls Insert and Count, and finally
// writes the id to the other booking tables. Failures leave as exceptions for the caller to log.
class ErpLink {
 public:
  ErpLink(JobState& job, db::Connection& c)
      : job_(job), c_(c), dialect_(c.dialect()), sqlServer_(dialect_ == db::Dialect::SqlServer) {}

  // The booking the document was linked to, or nothing when none was found.
  std::optional<Booking> Run(const BookingKeys& keys, const std::string& subject, const std::string& typeText,
                             const std::string& document, const std::string& fileName) {
    // Opened before the first query, so that the look-ups and all writes belong to one unit. The
    // commit at the end is the only one; returning early or throwing never reaches it.
    db::Transaction transaction(c_);
    // These defaults stay in force when no row of bacodiscussionfixedtypes has the trimmed type
    // text as its description.
    std::string type = "14", jobLevel = "10";
    const db::DbResult types =
        c_.query("SELECT TypeID, DefSecurity FROM bacodiscussionfixedtypes" + Hint() + " WHERE description = ?",
                 {Trim(typeText)});
    if (!types.rows.empty()) {
      type = Trim(Cell(types, "TypeID"));
      jobLevel = Trim(Cell(types, "DefSecurity"));
    }
    // The user need not exist: both values then stay empty and the document is still stored.
    const db::DbResult user = c_.query("SELECT JOB_LEVEL, RES_ID, FULLNAME FROM HUMRES" + Hint() + " WHERE USR_ID = ?",
                                       {job_.identity.UserName});
    const std::string resId = Trim(Cell(user, "RES_ID"));
    const std::string fullName = Cell(user, "FULLNAME");

    // A booking matches by journal and entry number together, or by an invoice number equal to the
    // entry alone. Several rows can match; the descending order puts the highest bkjrcode first,
    // and Cell reads only that row.
    const db::DbResult found = c_.query(
        "SELECT amutak.bkjrcode, amutak.periode, amutak.dagbknr, amutak.volgnr5, amutak.bkstnr, amutak.docnumber, "
        "amutak.betaalref, amutak.faktuurnr, amutak.crdnr, amutak.debnr, cicmpy.cnt_id, cicmpy.cmp_wwn, "
        "amutak.DocAttachmentID FROM amutak" + Hint() + " INNER JOIN cicmpy" + Hint() +
            " ON amutak.debnr = cicmpy.debnr OR amutak.crdnr = cicmpy.crdnr"
            " WHERE (amutak.dagbknr = ? AND amutak.bkstnr = ?) OR (amutak.faktuurnr = ?)"
            " ORDER BY amutak.bkjrcode DESC",
        {keys.Journal, keys.Entry, keys.Entry});
    // Nothing has been written at this point, so leaving without a commit loses no work.
    if (found.rows.empty()) return std::nullopt;
    Booking b{Cell(found, "bkjrcode"), Cell(found, "dagbknr"),  Cell(found, "bkstnr"),    Cell(found, "docnumber"),
              Cell(found, "betaalref"), Cell(found, "faktuurnr"), Cell(found, "crdnr"), Cell(found, "debnr"),
              Cell(found, "cnt_id"),   Cell(found, "cmp_wwn"),   Cell(found, "DocAttachmentID")};

    const DbParam bytes = db::DbBytes{document};
    // A filled DocAttachmentID decides between replacing and inserting. Linking the same booking
    // twice therefore keeps one document row, and the second call changes its content, type,
    // level, subject and file name.
    if (!Trim(b.AttachmentId).empty()) {
      // Linked before: the document of that row is replaced.
      c_.execute("UPDATE BacoDiscussions SET document = ?, type = ?, joblevel = ?, subject = ?, filename = ? "
                 "WHERE ID = ?",
                 {bytes, type, jobLevel, Trim(subject), Trim(fileName), b.AttachmentId});
    } else {
      b.AttachmentId = Insert(b, keys, type, jobLevel, resId, fullName, subject, fileName, bytes);
      // Stores the new id on the booking itself. This is what sends the next call for the same
      // booking into the update branch above.
      c_.execute("UPDATE amutak SET DocAttachmentID = ? WHERE bkjrcode = ? AND dagbknr = ? AND bkstnr = ?",
                 {b.AttachmentId, b.Bkjrcode, b.Dagbknr, b.Bkstnr});
      // Counted for a new row only; replacing a document must not raise the number of documents.
      Count(jobLevel);
    }
    // Runs for new and replaced documents alike, so both tables end up with the id that amutak
    // holds. The table names come from this fixed list because a name cannot be bound as a
    // parameter; the values are bound.
    for (const char* table : {"gbkmut", "amutas"})
      c_.execute(std::string("UPDATE ") + table +
                     " SET docattachmentid = ? WHERE (bkjrcode = ?) AND (dagbknr = ?) AND (bkstnr = ?)",
                 {b.AttachmentId, b.Bkjrcode, b.Dagbknr, b.Bkstnr});
    transaction.commit();
    return b;
  }

 private:
  // Only SQL Server knows this table hint. It lets the look-ups read without waiting for other
  // clients' locks, at the price of possibly seeing uncommitted rows. The other dialects get an
  // empty string.
  std::string Hint() const { return sqlServer_ ? " WITH (NOLOCK)" : ""; }

  // The new row's own id, from its own INSERT: another client's row
  // inserted at the same time cannot be taken for it.
  std::string Insert(const Booking& b, const BookingKeys& keys, const std::string& type, const std::string& jobLevel,
                     const std::string& resId, const std::string& fullName, const std::string& subject,
                     const std::string& fileName, const DbParam& bytes) {
    const std::string columns =
        "INSERT INTO BacoDiscussions (Source, YourRef, OurRef, PaymentReference, CreatedBy, CreatedByFullName, "
        "Subject, Category, SubCategory, Type, Filename, Document, Company, JobLEvel, Status, HumResId, LanguageID, "
        "CNT_ID, CMPWWN, ModifiedBy)";
    const std::string values = " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The order must follow the column list above exactly, since the twenty values are bound by
    // position. Docnumber, for example, goes to YourRef and Faktuurnr to OurRef. Adding a column
    // means changing the column list, the question marks and this list together.
    const std::vector<DbParam> params = {PadTo("I", 30, ' ', false),
                                         b.Docnumber,
                                         b.Faktuurnr,
                                         b.Betaalref,
                                         TextOrNull(resId),
                                         fullName,
                                         Trim(subject),
                                         PadTo(std::string(kCategory), 30, ' ', false),
                                         PadTo(std::string(kSubCategory), 30, ' ', false),
                                         type,
                                         Trim(fileName),
                                         bytes,
                                         keys.Administration,
                                         jobLevel,
                                         std::string("30"),
                                         TextOrNull(resId),
                                         std::string("NL "),
                                         b.CntId,
                                         b.CmpWwn,
                                         TextOrNull(resId)};
    db::DbResult r;
    if (sqlServer_) {
      // OUTPUT has to stand between the column list and VALUES, whereas RETURNING below follows
      // the values. That is why the statement is kept in two parts.
      r = c_.query(columns + " OUTPUT INSERTED.ID" + values, params);
    } else if (dialect_ == db::Dialect::Sqlite) {
      // The last row this connection inserted: no other client's row.
      c_.execute(columns + values, params);
      r = c_.query("SELECT ID FROM BacoDiscussions WHERE rowid = last_insert_rowid()");
    } else {
      r = c_.query(columns + values + " RETURNING ID", params);
    }
    // Without an id the booking could not point to its document, so the exception leaves Run
    // before the commit.
    if (r.rows.empty() || !r.rows[0][0]) throw db::DbError("The new document row gave no id");
    return *r.rows[0][0];
  }

  // The counters of linked documents, raised in one statement.
  void Count(const std::string& jobLevel) {
    const std::string category = PadTo(std::string(kCategory), 30, ' ', false);
    const std::string subCategory = PadTo(std::string(kSubCategory), 30, ' ', false);
    const long long changed = c_.execute(
        "UPDATE bacodiscussioncounts SET reccount = reccount + 1, newcount = newcount + 1 "
        "WHERE (GroupID = '0') AND (Category = ?) AND (SubCategory = ?) AND (JobLevel = ?)",
        {category, subCategory, jobLevel});
    // No counter row exists yet for this category and level, so the first document creates it with
    // both counters at 1.
    if (changed == 0)
      c_.execute("INSERT INTO bacodiscussioncounts (GroupID, Category, SubCategory, JobLevel, RecCount, NewCount) "
                 "VALUES ('0', ?, ?, ?, 1, 1)",
                 {category, subCategory, jobLevel});
  }

  JobState& job_;
  db::Connection& c_;
  db::Dialect dialect_;
  bool sqlServer_;
};

// Writes one job log record. The fields go by position, so the order in the braces is part of the
// record's format; `attn` carries the error text on failures and is empty otherwise.
void LinkRow(const Process& rt, JobState& job, int code, const std::string& info, const std::string& subject,
             const std::string& attn, const std::string& status) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(code), SystemDateTimeText(std::chrono::system_clock::now()), id.UserName,
                         job.CurrentForm + "/" + job.CurrentLanguage, info, std::to_string(job.DocumentPageCount),
                         subject, attn, status, id.MachineName, ""}),
           LogRecord);
}

}  // namespace

// Brings the three keys to fixed widths: "1", "70" and "42" become "001", " 70" and six spaces
// followed by "42". Longer values keep their full length.
BookingKeys PadBookingNumbers(std::string_view administration, std::string_view journal, std::string_view booking) {
  BookingKeys k;
  k.Administration = PadTo(Trim(administration), 3, '0', true);
  const std::string j = Trim(journal);
  std::size_t used = 0;
  long long number = 0;
  try {
    number = std::stoll(j, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stoll stops at the first character it cannot use, so comparing the used length with the whole
  // text rejects input such as "70a". The same test covers an empty journal and a number out of
  // range.
  if (j.empty() || used != j.size()) throw std::invalid_argument("'" + j + "' is not a valid integer value");
  k.Journal = PadTo(std::to_string(number), 3, ' ', true);
  // Other characters are dropped rather than refused: "2024-42" is read as 202442. A text without
  // digits gives entry 0, and only a number too large for long long throws.
  const std::string digits = KeepDigits(booking);
  long long entry = 0;
  try {
    entry = digits.empty() ? 0 : std::stoll(digits);
  } catch (const std::exception&) {
    throw std::invalid_argument("'" + digits + "' is not a valid integer value");
  }
  k.Entry = PadTo(std::to_string(entry), 8, ' ', true);
  return k;
}

// The items are, in order, administration, journal, booking number, subject and document type.
// Standard exceptions raised inside the try block end up as an error record in the job log, so the
// caller gets no result to check.
void LinkDocumentToErpBooking(const Process& rt, JobState& job, const std::string& documentPath,
                              const std::vector<std::string>& items, const std::string&, bool deleteFile) {
  // A list shorter than expected reads as empty texts instead of running past its end.
  auto item = [&](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
  const std::string subject = item(3);
  const std::string document = LocalPath(rt, documentPath);
  const std::string failed = " \"" + subject + "\" - niet gekoppeld aan Exact boeking";
  try {
    const BookingKeys keys = PadBookingNumbers(item(0), item(1), item(2));
    const auto bytes = ReadWholeFile(document);
    if (!bytes) throw std::runtime_error("Cannot read " + documentPath);
    static const SqlValues kNone;
    std::string connection = FillConnectionText(rt.settings.text(S::ConnectionString_Text),
                                                JobSqlResolver(rt, job, job.identity.JobOwnerLower, kNone));
    // The administration names the database.
    const std::size_t catalog = FindIgnoreCase(connection, "Initial Catalog=");
    // "Initial Catalog=" is 16 characters long, so this overwrites the first three characters of
    // the database name: "Initial Catalog=100" with administration "001" becomes "Initial
    // Catalog=001". A connection text without that key is used as it is.
    if (catalog != std::string::npos) connection.replace(catalog + 16, 3, keys.Administration);
    db::Connection& c = JobConnection(job, connection);
    const std::string fileName = std::filesystem::path(document).filename().string();
    const auto booking = ErpLink(job, c).Run(keys, subject, item(4), *bytes, fileName);
    if (!booking) {
      LinkRow(rt, job, RecordError, failed, subject, "", "Boeking niet gevonden");
      return;
    }
    // A booking with both a debtor and a creditor number gets two records, one for each filled
    // number.
    for (const std::string& number : {booking->Debnr, booking->Crdnr})
      if (!Trim(number).empty())
        LinkRow(rt, job, RecordAccountingLink, " \"" + subject + "\" - gekoppeld aan Exact Debiteur " + number,
                subject, "", "Gekoppeld aan Exact");
    // Comes last, after Run has committed. When the booking is missing or an error was raised
    // before this, the file stays in place.
    if (deleteFile) RemoveFile(document);
  } catch (const std::exception& e) {
    // The message may quote the connection text, so it is masked before it goes to the log.
    LinkRow(rt, job, RecordError, failed, subject, MaskConnectionText(e.what()), "Boeking niet gevonden");
  }
}

}  // namespace zorv
