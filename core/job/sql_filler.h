// The one way a statement gets its values: every "%name%" placeholder that
// has a value is filled so that the value can never change what the
// statement does.
// - A placeholder that is a whole quoted literal ('%x%') or stands outside
//   any literal becomes a "?" bound as text (bytes for a bytes value).
// - Inside a longer literal ('INV-%x%') the value goes in with its quotes
//   doubled, so it cannot end the literal.
// Placeholders without a value stay as they are (a LIKE pattern's '%a%').
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

struct SqlValue {
  std::string Value;
  bool Bytes = false;  // bound as a binary value; logs show the placeholder
};

// The value of one placeholder: `token` is the placeholder with its "%"s and
// any "(from,to)" behind it, as the statement holds it.
using SqlResolver = std::function<std::optional<SqlValue>(std::string_view token)>;

struct FilledSql {
  std::string Statement;                // with "?" marks
  std::vector<db::DbParam> Parameters;  // in the order of the marks
  // The statement with the values written in (text in quotes, bytes as the
  // placeholder): what logs show.
  std::string Display;
  // What caches compare: the display text and every bytes value.
  std::string Key;
};

FilledSql FillSql(std::string_view sql, const SqlResolver& resolve);

// The placeholder names (lower case, without "%") that FillSql would offer
// to a resolver, in order of appearance.
std::vector<std::string> SqlPlaceholders(std::string_view sql);

// Values the caller knows, by placeholder name without "%", any case:
// `Known` before the job's variables (ApplyVariables for the user), `After`
// for names that are no job variable (the PDF's path and text, parameters,
// columns of earlier results). The first value set for a name counts.
struct SqlValues {
  std::vector<std::pair<std::string, SqlValue>> Known;
  std::vector<std::pair<std::string, SqlValue>> After;
  void Set(std::string_view name, std::string value, bool bytes = false);
  void SetAfter(std::string_view name, std::string value, bool bytes = false);
};
SqlResolver JobSqlResolver(const Process& rt, JobState& job, std::string_view user, const SqlValues& known);

// A text with each placeholder that has a value replaced by `shape` of that
// value (placeholders without a value stay).
std::string FillTextPlaceholders(std::string_view text, const SqlResolver& resolve,
                                 const std::function<std::string(const SqlValue&, std::string_view token)>& shape);

// A connection text with its placeholders filled as text. A value that
// holds ';', '=', '{' or '}' would add or change connection keys: it is
// refused (std::runtime_error).
std::string FillConnectionText(std::string_view text, const SqlResolver& resolve);


}  // namespace zorv
