#include "core/job/sql_filler.h"

#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "platform/db/connection_string.h"

namespace zorv {
namespace {

constexpr std::size_t kLongestName = 80;

bool IsDigits(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The length of the placeholder starting at `at` (a '%'), with a
// "(from,to)" right behind it; 0 when none starts there.
std::size_t TokenLength(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '%') return 0;
  const std::size_t close = text.find('%', at + 1);
  if (close == std::string_view::npos || close == at + 1 || close - at - 1 > kLongestName) return 0;
  const std::string_view name = text.substr(at + 1, close - at - 1);
  if (name.find_first_of("'\"\r\n\t;") != std::string_view::npos) return 0;
  if (name.front() == ' ' || name.back() == ' ') return 0;
  std::size_t end = close + 1;
  if (end < text.size() && text[end] == '(') {
    const std::size_t shut = text.find(')', end);
    if (shut != std::string_view::npos && shut - end - 1 >= 3 && shut - end - 1 <= 7) {
      const std::string_view inside = text.substr(end + 1, shut - end - 1);
      const std::size_t comma = inside.find(',');
      if (comma != std::string_view::npos && IsDigits(inside.substr(0, comma)) && IsDigits(inside.substr(comma + 1)))
        end = shut + 1;
    }
  }
  return end - at;
}

std::string Quoted(std::string_view value, char quote) {
  std::string out(1, quote);
  for (char c : value) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

class Filler {
 public:
  explicit Filler(const SqlResolver& resolve) : resolve_(resolve) {}

  FilledSql Run(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
      const char c = sql[i];
      if (c == '-' && sql.substr(i, 2) == "--") {
        i = Copy(sql, i, sql.find('\n', i));
      } else if (c == '/' && sql.substr(i, 2) == "/*") {
        const std::size_t end = sql.find("*/", i + 2);
        i = Copy(sql, i, end == std::string_view::npos ? end : end + 2);
      } else if (c == '\'' || c == '"') {
        i = Literal(sql, i);
      } else if (c == '%') {
        i = Bare(sql, i);
      } else {
        Put(std::string_view(&sql[i], 1));
        ++i;
      }
    }
    out_.Key = out_.Display + keyBytes_;
    return std::move(out_);
  }

 private:
  std::size_t Copy(std::string_view sql, std::size_t from, std::size_t to) {
    if (to == std::string_view::npos || to > sql.size()) to = sql.size();
    Put(sql.substr(from, to - from));
    return to;
  }
  void Put(std::string_view text) {
    out_.Statement += text;
    out_.Display += text;
  }
  void Bind(const SqlValue& v, std::string_view token) {
    out_.Statement += '?';
    if (v.Bytes) {
      out_.Parameters.emplace_back(db::DbBytes{v.Value});
      out_.Display += token;
      keyBytes_ += '\x01' + v.Value;
    } else {
      out_.Parameters.emplace_back(v.Value);
      out_.Display += Quoted(v.Value, '\'');
    }
  }

  std::size_t Bare(std::string_view sql, std::size_t at) {
    const std::size_t length = TokenLength(sql, at);
    if (length) {
      const std::string_view token = sql.substr(at, length);
      if (auto v = resolve_(token)) {
        Bind(*v, token);
        return at + length;
      }
    }
    Put(sql.substr(at, 1));
    return at + 1;
  }

  // A literal in quotes ('text' or a "name"): a doubled quote stands for itself.
  std::size_t Literal(std::string_view sql, std::size_t open) {
    const char q = sql[open];
    std::size_t end = open + 1;
    while (end < sql.size()) {
      if (sql[end] == q) {
        if (end + 1 < sql.size() && sql[end + 1] == q) {
          end += 2;
          continue;
        }
        break;
      }
      ++end;
    }
    const bool closed = end < sql.size();
    const std::string_view body = sql.substr(open + 1, end - open - 1);
    if (q == '\'' && closed && !body.empty() && TokenLength(body, 0) == body.size()) {
      if (auto v = resolve_(body)) {
        Bind(*v, body);
        return end + 1;
      }
    }
    Put(sql.substr(open, 1));
    for (std::size_t i = 0; i < body.size();) {
      const std::size_t length = body[i] == '%' ? TokenLength(body, i) : 0;
      std::optional<SqlValue> v;
      if (length) v = resolve_(body.substr(i, length));
      if (v) {
        // Inside a longer literal the value is text of that literal (bytes
        // as their hexadecimal text).
        std::string inner = Quoted(v->Bytes ? HexText(v->Value) : v->Value, q);
        Put(std::string_view(inner).substr(1, inner.size() - 2));
        i += length;
      } else {
        Put(body.substr(i, 1));
        ++i;
      }
    }
    if (closed) Put(sql.substr(end, 1));
    return closed ? end + 1 : end;
  }

  const SqlResolver& resolve_;
  FilledSql out_;
  std::string keyBytes_;
};

}  // namespace

FilledSql FillSql(std::string_view sql, const SqlResolver& resolve) { return Filler(resolve).Run(sql); }

std::vector<std::string> SqlPlaceholders(std::string_view sql) {
  std::vector<std::string> names;
  SqlResolver collect = [&](std::string_view token) -> std::optional<SqlValue> {
    const std::size_t close = token.find('%', 1);
    names.push_back(ToLower(token.substr(1, close - 1)));
    return std::nullopt;
  };
  FillSql(sql, collect);
  return names;
}

namespace {

using NamedValues = std::vector<std::pair<std::string, SqlValue>>;

const SqlValue* FindValue(const NamedValues& values, std::string_view name) {
  for (const auto& [n, v] : values)
    if (EqualsIgnoreCase(n, name)) return &v;
  return nullptr;
}

void AddValue(NamedValues& values, std::string_view name, std::string value, bool bytes) {
  if (!FindValue(values, name)) values.emplace_back(std::string(name), SqlValue{std::move(value), bytes});
}

std::optional<SqlValue> KnownValue(const SqlValue& v, std::string_view token, std::size_t close) {
  if (v.Bytes || close + 1 == token.size()) return v;
  std::string part(token);
  ApplySubstringModifier(part, token.substr(0, close + 1), v.Value);
  return SqlValue{part, false};
}

}  // namespace

void SqlValues::Set(std::string_view name, std::string value, bool bytes) {
  AddValue(Known, name, std::move(value), bytes);
}
void SqlValues::SetAfter(std::string_view name, std::string value, bool bytes) {
  AddValue(After, name, std::move(value), bytes);
}

SqlResolver JobSqlResolver(const Process& rt, JobState& job, std::string_view user, const SqlValues& known) {
  return [&rt, &job, user = std::string(user), &known](std::string_view token) -> std::optional<SqlValue> {
    const std::size_t close = token.find('%', 1);
    const std::string_view name = token.substr(1, close - 1);
    if (const SqlValue* v = FindValue(known.Known, name)) return KnownValue(*v, token, close);
    std::string value = ApplyVariables(rt, job, token, user);
    if (value != token) return SqlValue{std::move(value), false};
    if (const SqlValue* v = FindValue(known.After, name)) return KnownValue(*v, token, close);
    return std::nullopt;
  };
}

std::string FillTextPlaceholders(std::string_view text, const SqlResolver& resolve,
                                 const std::function<std::string(const SqlValue&, std::string_view token)>& shape) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = text[i] == '%' ? TokenLength(text, i) : 0;
    std::optional<SqlValue> v;
    if (length) v = resolve(text.substr(i, length));
    if (!v) {
      out += text[i++];
      continue;
    }
    out += shape(*v, text.substr(i, length));
    i += length;
  }
  return out;
}

std::string FillConnectionText(std::string_view text, const SqlResolver& resolve) {
  return FillTextPlaceholders(text, resolve, [](const SqlValue& v, std::string_view token) {
    if (v.Bytes || v.Value.find_first_of(";={}") != std::string::npos)
      throw std::runtime_error("The value of " + std::string(token) + " cannot go into the connection text");
    return v.Value;
  });
}

}  // namespace zorv
