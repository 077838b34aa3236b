/*
 * Translates ADO connection strings into ODBC ones, and reads, rewrites and masks the fields in
 * them. Text is parsed into ordered key and value pairs, a builder chosen by the provider renames
 * or drops keys, and Join writes the result. Reading and writing fields first goes through the
 * same translation, so both spellings end up under the ODBC names. Masking works on the original
 * text with the passwords found in it. No state is kept between calls.
 */
#include "platform/db/connection_string.h"

#include "common/text/text_helpers.h"
#include "platform/db/odbc_connection.h"

namespace zorv::db {
namespace {

// Keys are compared in this form, so every key literal in the comparisons has to be lower case.
std::string LowerKey(std::string_view key) { return ToLower(Trim(key)); }

// ODBC values holding separators or braces, or blanks at either end, go in braces.
std::string OdbcValue(std::string_view value) {
  bool brace = value.find_first_of(";{}") != std::string_view::npos ||
               (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!brace) return std::string(value);
  // A closing brace inside is doubled: a;b}c becomes {a;b}}c}. ParseConnectionString undoes both
  // steps.
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string Join(const ConnectionPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) out += key + "=" + OdbcValue(value) + ";";
  return out;
}

// Takes `key` in lower case and returns the first match. The pointer leads into `pairs` and is
// valid only as long as they are.
const std::string* Find(const ConnectionPairs& pairs, std::string_view key) {
  for (const auto& p : pairs)
    if (LowerKey(p.first) == key) return &p.second;
  return nullptr;
}

// Keys of ADO and OLE DB that mean nothing to an ODBC driver.
bool IsAdoOnlyKey(const std::string& key) {
  // SqlServer handles "integrated security" before it gets here; the other builders drop it
  // through this list. "provider" is listed so that it does not reach the driver.
  static constexpr std::string_view kKeys[] = {
      "provider",      "persist security info", "ole db services", "use procedure for prepare",
      "auto translate", "packet size",          "workstation id",  "mode",
      "extended properties", "connect timeout", "integrated security", "application name",
      "use encryption for data", "tag with column collation when possible"};
  for (auto k : kKeys)
    if (key == k) return true;
  return StartsWith(key, "jet oledb:");
}

// "host,port", "host:port" or "tcp:host,port" as host and port.
std::pair<std::string, std::string> HostAndPort(std::string source, bool colonIsPort) {
  // The prefix goes first, or its colon could be taken for the port separator. "tcp:db1,1433"
  // gives "db1" and "1433"; without a separator the port is empty and the callers write none.
  if (StartsWithIgnoreCase(source, "tcp:")) source.erase(0, 4);
  std::size_t sep = source.rfind(',');
  if (sep == std::string::npos && colonIsPort) sep = source.rfind(':');
  if (sep == std::string::npos) return {Trim(source), ""};
  return {Trim(source.substr(0, sep)), Trim(source.substr(sep + 1))};
}

// The keys every provider spells alike.
void AddCommonKey(ConnectionPairs& out, const std::string& key, const std::string& value) {
  // `key` must already be lower case. Unknown keys are passed on, in lower case, so driver options
  // survive the translation.
  if (key == "initial catalog" || key == "database" || key == "location") out.emplace_back("Database", value);
  else if (key == "user id" || key == "uid" || key == "user") out.emplace_back("UID", value);
  else if (key == "password" || key == "pwd") out.emplace_back("PWD", value);
  else if (!IsAdoOnlyKey(key)) out.emplace_back(key, value);
}

std::string SqlServer(const ConnectionPairs& in) {
  ConnectionPairs out{{"Driver", std::string(kSqlServerDriver)}};
  for (const auto& [rawKey, value] : in) {
    std::string key = LowerKey(rawKey);
    if (key == "data source" || key == "server" || key == "address" || key == "addr") {
      auto [host, port] = HostAndPort(value, false);
      // Both are SQL Server's names for the local machine: "(local),1433" becomes
      // Server=localhost;Port=1433.
      if (host == "." || EqualsIgnoreCase(host, "(local)")) host = "localhost";
      out.emplace_back("Server", host);
      if (!port.empty()) out.emplace_back("Port", port);
    } else if (key == "integrated security") {
      // Any other value, such as "false", adds nothing.
      if (EqualsIgnoreCase(Trim(value), "sspi") || EqualsIgnoreCase(Trim(value), "true"))
        out.emplace_back("Trusted_Connection", "Yes");
    } else {
      AddCommonKey(out, key, value);
    }
  }
  return Join(out);
}

std::string Postgres(const ConnectionPairs& in) {
  ConnectionPairs out{{"Driver", std::string(kPostgresDriver)}};
  for (const auto& [rawKey, value] : in) {
    std::string key = LowerKey(rawKey);
    if (key == "data source" || key == "server" || key == "host") {
      // A colon also counts as separator here, so "db1:5432" gives server db1 and port 5432.
      auto [host, port] = HostAndPort(value, true);
      out.emplace_back("Server", host);
      if (!port.empty()) out.emplace_back("Port", port);
    } else {
      AddCommonKey(out, key, value);
    }
  }
  return Join(out);
}

std::string Sqlite(const ConnectionPairs& in) {
  ConnectionPairs out{{"Driver", std::string(kSqliteDriver)}};
  for (const auto& [rawKey, value] : in) {
    std::string key = LowerKey(rawKey);
    // The empty key is the parser's mark for a bare segment, so "/data/a.db" alone becomes the
    // database. User and password keys are dropped.
    if (key == "data source" || key == "database" || key.empty()) out.emplace_back("Database", Trim(value));
    else if (key == "user id" || key == "uid" || key == "password" || key == "pwd") continue;
    else if (!IsAdoOnlyKey(key)) out.emplace_back(rawKey, value);
  }
  return Join(out);
}

// The ODBC string nested in "extended properties" is unpacked first, then the outer keys follow,
// with the data source as DSN. "Provider=MSDASQL;Data Source=Sales;User ID=u" gives
// "DSN=Sales;UID=u;".
std::string OdbcBridge(const ConnectionPairs& in) {
  ConnectionPairs out;
  if (const std::string* inner = Find(in, "extended properties"))
    for (auto& p : ParseConnectionString(*inner)) out.push_back(std::move(p));
  for (const auto& [rawKey, value] : in) {
    std::string key = LowerKey(rawKey);
    if (key == "data source") out.emplace_back("DSN", value);
    else AddCommonKey(out, key, value);
  }
  return Join(out);
}

}  // namespace

// Keeps order, duplicates and the spelling of keys; callers lower-case keys themselves.
// "a.db;Mode=Read" gives an empty key with "a.db", then "Mode" with "Read".
ConnectionPairs ParseConnectionString(std::string_view text) {
  ConnectionPairs pairs;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && text[end] != '=' && text[end] != ';') ++end;
    if (end >= text.size() || text[end] == ';') {
      // A segment without "=": kept with an empty key (a bare file path).
      std::string bare = Trim(text.substr(i, end - i));
      if (!bare.empty()) pairs.emplace_back("", bare);
      i = end + 1;
      continue;
    }
    std::string key = Trim(text.substr(i, end - i));
    i = end + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
      // A quoted value is taken untrimmed, so blanks and semicolons inside it survive. What stands
      // between the closing mark and the next semicolon is skipped.
      const char close = text[i] == '{' ? '}' : text[i];
      ++i;
      while (i < text.size()) {
        if (text[i] == close) {
          // A doubled closing mark stands for one such character and does not end the value. If no
          // closing mark comes, the value runs to the end of the text.
          if (i + 1 < text.size() && text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < text.size() && text[i] != ';') ++i;
    } else {
      // Only a semicolon ends an unquoted value, so "Password=a=b" gives the value "a=b".
      std::size_t semi = text.find(';', i);
      if (semi == std::string_view::npos) semi = text.size();
      value = Trim(text.substr(i, semi - i));
      i = semi;
    }
    ++i;  // past ';'
    // "=value" without a key is dropped, which leaves the empty key to bare segments alone.
    if (!key.empty()) pairs.emplace_back(key, value);
  }
  return pairs;
}

std::string OdbcConnectionString(std::string_view adoOrOdbc) {
  const ConnectionPairs pairs = ParseConnectionString(adoOrOdbc);
  const std::string* provider = Find(pairs, "provider");
  if (!provider) {
    // Text naming a driver or DSN is ODBC already and is returned untouched. Anything else without
    // a provider is taken as SQLite, such as a bare file path.
    if (Find(pairs, "driver") || Find(pairs, "dsn") || Find(pairs, "filedsn")) return std::string(adoOrOdbc);
    return Sqlite(pairs);
  }
  const std::string name = ToLower(Trim(*provider));
  // Prefixes are compared because provider names can carry a version, as in "SQLNCLI11.1".
  if (StartsWith(name, "sqloledb") || StartsWith(name, "sqlncli") || StartsWith(name, "msoledbsql"))
    return SqlServer(pairs);
  if (StartsWith(name, "postgres") || StartsWith(name, "pgnp")) return Postgres(pairs);
  if (StartsWith(name, "msdasql")) return OdbcBridge(pairs);
  if (StartsWith(name, "sqlite")) return Sqlite(pairs);
  // The message names only the provider, not the whole string, which may hold a password.
  throw DbError("No ODBC driver for the database provider " + Trim(*provider));
}

std::vector<std::string> ConnectionSecrets(std::string_view connectionString) {
  std::vector<std::string> secrets;
  for (const auto& [key, value] : ParseConnectionString(connectionString)) {
    std::string k = LowerKey(key);
    if ((k == "password" || k == "pwd") && !value.empty()) secrets.push_back(value);
    // A nested connection string can carry its own password. The recursion ends because the nested
    // value is shorter than the text around it.
    if (k == "extended properties")
      for (auto& s : ConnectionSecrets(value)) secrets.push_back(std::move(s));
  }
  return secrets;
}

std::string ScrubSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const auto& s : secrets) ReplaceAllExact(text, s, "***");
  return text;
}

namespace {

ConnectionPairs OdbcPairs(std::string_view text) {
  try {
    return ParseConnectionString(OdbcConnectionString(text));
  } catch (const DbError&) {
    // An unknown provider has no translation, so the pairs are taken as written and fields that
    // already have ODBC names can still be read.
    return ParseConnectionString(text);
  }
}

// These are the five keys ReadConnectionFields takes and WriteConnectionFields writes itself. A
// field added there belongs here too, or its old value would be written a second time.
bool IsFieldKey(const std::string& key) {
  return key == "driver" || key == "server" || key == "database" || key == "uid" || key == "pwd";
}

}  // namespace

// With duplicate keys the last one wins, unlike in Find.
ConnectionFields ReadConnectionFields(std::string_view connectionString) {
  ConnectionFields f;
  for (const auto& [rawKey, value] : OdbcPairs(connectionString)) {
    const std::string key = LowerKey(rawKey);
    if (key == "driver") f.Driver = value;
    else if (key == "server") f.Server = value;
    else if (key == "database") f.Database = value;
    else if (key == "uid") f.User = value;
    else if (key == "pwd") f.Password = value;
  }
  return f;
}

std::string WriteConnectionFields(const ConnectionFields& fields, std::string_view original) {
  const ConnectionPairs before = Trim(original).empty() ? ConnectionPairs{} : OdbcPairs(original);
  // An empty password means "unchanged": the one in the original is kept, so a password cannot be
  // cleared this way.
  const std::string password = fields.Password.empty() ? ReadConnectionFields(original).Password : fields.Password;
  ConnectionPairs out;
  for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"Driver", &fields.Driver},
                                   {"Server", &fields.Server},
                                   {"Database", &fields.Database},
                                   {"UID", &fields.User},
                                   {"PWD", &password}})
    if (!value->empty()) out.emplace_back(key, *value);
  // Other settings follow the fields in their old order. Changing the server to b in
  // "Driver=D;Server=a;Port=5432" gives "Driver=D;Server=b;Port=5432;".
  for (const auto& pair : before)
    if (!IsFieldKey(LowerKey(pair.first))) out.push_back(pair);
  return Join(out);
}

}  // namespace zorv::db

namespace zorv {

// The text keeps its own form, ADO or ODBC, because it is only searched and never rebuilt from
// pairs.
std::string MaskConnectionText(std::string_view connectionText) {
  return db::ScrubSecrets(std::string(connectionText), db::ConnectionSecrets(connectionText));
}

}  // namespace zorv
