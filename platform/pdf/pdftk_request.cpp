/*
 * Reads pdftk-style command line words into a request and carries it out through the page
 * operations. RunPdftk does both: ParsePdftkRequest walks the words once with a single cursor,
 * through inputs, passwords, operation and options in that order, and RunPdftkRequest then makes
 * the matching call. Inputs and Handles are filled together and stay index for index, which is how
 * a handle finds its document. The parser refuses a request by throwing PdfError; the two Run
 * functions turn exceptions into the outcome's Messages. An information file is opened only when
 * its request runs, not while it is parsed.
 */
#include "platform/pdf/pdftk_request.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text/utf8_text.h"
#include "platform/pdf/output_files.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which bytes above 127 give where char is signed,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool IsPdftkOperation(const std::string& word) {
  const std::string lower = Lower(word);
  // The list is wider than what ParsePdftkRequest carries out. A word such as "shuffle" still ends
  // the inputs and is then refused as unsupported, rather than being taken for a file name.
  static const char* const names[] = {"cat",        "shuffle",      "burst",      "rotate",         "generate_fdf",
                                      "fill_form",  "background",   "multibackground", "stamp",      "multistamp",
                                      "dump_data",  "dump_data_utf8", "dump_data_fields", "update_info", "update_info_utf8",
                                      "attach_files", "unpack_files", "dump_data_annots", "dump_data_fields_utf8"};
  return std::find(std::begin(names), std::end(names), lower) != std::end(names);
}

bool IsPdftkKeyword(const std::string& word) {
  const std::string lower = Lower(word);
  // These words end the inputs and the passwords, so an input file named "cat" has to be written
  // "./cat" or "A=cat". Option words such as owner_pw are not among them.
  return lower == "input_pw" || lower == "output" || IsPdftkOperation(lower);
}

namespace {

bool IsHandle(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "H=value" with H upper-case letters.
bool SplitHandle(const std::string& word, std::string& handle, std::string& value) {
  std::size_t eq = word.find('=');
  // On false, handle and value stay untouched; the input loop relies on this, having set the name
  // to the whole word beforehand. A name like "a=b.pdf" is no handle, since its prefix is lower
  // case.
  if (eq == std::string::npos || !IsHandle(word.substr(0, eq))) return false;
  handle = word.substr(0, eq);
  value = word.substr(eq + 1);
  return true;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  // An empty name stays empty instead of becoming the folder, so the later check for a missing
  // output still sees it.
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return (fs::path(folder) / name).string();
}

// Wildcards in the file name part, matched in its folder, in name order
// without regard to case. No match leaves the word as it is.
std::vector<std::string> ExpandInput(const std::string& folder, const std::string& word) {
  std::string path = InFolder(folder, word);
  if (word.find_first_of("*?") == std::string::npos) return {path};
  fs::path p(path);
  std::vector<std::string> found;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and the word then comes back as an ordinary path.
  for (const auto& entry : fs::directory_iterator(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    if (::fnmatch(p.filename().string().c_str(), name.c_str(), FNM_CASEFOLD) == 0)
      found.push_back(entry.path().string());
  }
  if (found.empty()) return {path};
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return found;
}

// Reads one page reference at i and moves i past it. On false, i is back where it was, so "right"
// or "even" can still be read as a qualifier; ref may have been changed by then.
bool ReadPageRef(const std::string& w, std::size_t& i, PageRef& ref) {
  auto digits = [&](int& value) {
    std::size_t start = i;
    // The limit keeps the value within int: at most nine significant digits are taken. From
    // "1234567890" it reads 123456789 and leaves the "0", which ParsePageRange then refuses as
    // unexpected text.
    long long n = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])) && n < 100000000) n = n * 10 + (w[i++] - '0');
    value = static_cast<int>(n);
    return i > start;
  };
  if (w.compare(i, 3, "end") == 0) {
    ref = {PageRef::End, 0};
    i += 3;
    return true;
  }
  if (i < w.size() && w[i] == 'r') {
    std::size_t save = i++;
    if (w.compare(i, 3, "end") == 0) {  // "rend" is the first page
      ref = {PageRef::Number, 1};
      i += 3;
      return true;
    }
    if (digits(ref.n)) {
      ref.kind = PageRef::FromEnd;
      return true;
    }
    // An "r" without a number may begin the turn word "right", so it is given back.
    i = save;
    return false;
  }
  if (digits(ref.n)) {
    ref.kind = PageRef::Number;
    return true;
  }
  return false;
}

bool TakeWord(const std::string& w, std::size_t& i, const char* word) {
  std::size_t len = std::char_traits<char>::length(word);
  // Only the start of the remaining text is compared, so more may follow: "evenR" yields "even"
  // and leaves "R". The word passed in must be lower case.
  if (Lower(w.substr(i, len)) != word) return false;
  i += len;
  return true;
}

}  // namespace

// update_info (without _utf8) carries non-ASCII text as XML entities.
std::string DecodeInfoEntities(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string::npos;
    // The longest form accepted, "&#1114111;", has its semicolon 9 places after the ampersand, so
    // a more distant one belongs to other text and the ampersand is copied as it is.
    if (semi == std::string::npos || semi - i > 10) {
      out.push_back(text[i]);
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    unsigned long cp = 0;
    if (name == "amp") cp = '&';
    else if (name == "lt") cp = '<';
    else if (name == "gt") cp = '>';
    else if (name == "quot") cp = '"';
    else if (name == "apos") cp = '\'';
    else if (name.size() > 1 && name.size() <= 8 && name[0] == '#' &&
             std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      cp = std::strtoul(name.c_str() + 1, nullptr, 10);
    // What names no character (surrogates included) stays as it is written.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Only the ampersand is copied, and scanning resumes right behind it. In "&&amp;" the first
      // candidate name is "&amp", which is unknown, yet the second ampersand is still decoded,
      // giving "&&".
      out.push_back(text[i]);
      continue;
    }
    AppendUtf8(out, static_cast<char32_t>(cp));
    // Continues behind the semicolon, so decoded text is not read again: "&amp;lt;" becomes
    // "&lt;", not "<".
    i = semi;
  }
  return out;
}

// Reads handle, pages, parity and turn in that fixed order, each part optional. "A3-endevenR"
// gives handle A, pages 3 to end, Even and Right. Page numbers are not checked against a document
// here, and a descending range such as "5-1" is kept as written.
PageRange ParsePageRange(const std::string& word, const std::vector<std::string>& handles) {
  PageRange range;
  std::size_t i = 0;
  while (i < word.size() && word[i] >= 'A' && word[i] <= 'Z') ++i;
  std::string handle = word.substr(0, i);
  if (!handle.empty()) {
    // The first input with the handle is taken; "A=*.pdf" gives each matching file the handle A,
    // and A then means the first of them. Without a handle, Input stays 0, the first document.
    auto at = std::find(handles.begin(), handles.end(), handle);
    if (at == handles.end()) throw PdfError("Given handle has no associated file: " + handle + ", used here: " + word);
    range.Input = static_cast<std::size_t>(at - handles.begin());
  }
  if (ReadPageRef(word, i, range.From)) {
    // A single page is a range with equal ends; RangeWord depends on this to write "3" and not
    // "3-3".
    range.To = range.From;
    if (i < word.size() && word[i] == '-') {
      ++i;
      if (!ReadPageRef(word, i, range.To)) throw PdfError("Unexpected text in page range end, here: " + word);
    }
  } else {
    range.WholeDocument = true;  // "A", "even", "Aodd", "east": the whole document
  }
  const std::size_t qualifiersStart = i;
  if (TakeWord(word, i, "even")) range.parity = Parity::Even;
  else if (TakeWord(word, i, "odd")) range.parity = Parity::Odd;
  static const std::pair<const char*, Turn> words[] = {
      {"north", Turn::North}, {"east", Turn::East}, {"south", Turn::South}, {"west", Turn::West},
      {"right", Turn::Right}, {"left", Turn::Left}, {"down", Turn::Down}};
  for (const auto& [name, turn] : words) {
    if (TakeWord(word, i, name)) {
      range.turn = turn;
      break;
    }
  }
  // A letter counts only as the last character and only if no turn word was found, so "1E" turns
  // east while "1EX" falls through to the error below.
  if (range.turn == Turn::None && i + 1 == word.size()) {
    static const std::pair<char, Turn> letters[] = {{'N', Turn::North}, {'E', Turn::East},  {'S', Turn::South},
                                                    {'W', Turn::West},  {'R', Turn::Right}, {'L', Turn::Left},
                                                    {'D', Turn::Down}};
    for (const auto& [letter, turn] : letters) {
      if (word[i] == letter) {
        range.turn = turn;
        ++i;
        break;
      }
    }
  }
  if (i != word.size()) throw PdfError("Unexpected text in page range end, here: " + word);
  // Since the whole word has been consumed by now, this condition holds only for an empty word;
  // "A" has a handle and "even" has moved i.
  if (range.WholeDocument && handle.empty() && i == qualifiersStart)
    throw PdfError("Unexpected text in page range, here: " + word);
  return range;
}

// Keys and values are paired by order alone. A key without a value keeps an empty one, a value
// without a waiting key is skipped, and repeated keys stay separate pairs.
std::vector<std::pair<std::string, std::string>> ParseInfoFile(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::istringstream in(text);
  std::string line;
  bool open = false;  // a key waits for its value
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto valueAfter = [&](std::size_t len) {
      std::string v = line.substr(len);
      // Only one space is the separator; further spaces belong to the value.
      if (!v.empty() && v[0] == ' ') v.erase(0, 1);
      return v;
    };
    if (line.rfind("InfoKey:", 0) == 0) {
      pairs.emplace_back(valueAfter(8), "");
      open = true;
    } else if (line.rfind("InfoValue:", 0) == 0 && open) {
      pairs.back().second = valueAfter(10);
      open = false;
    }
  }
  return pairs;
}

PdftkRequest ParsePdftkRequest(const std::vector<std::string>& args, const std::string& folder) {
  PdftkRequest request;
  std::size_t i = 0;
  auto atKeyword = [&](std::size_t k) { return IsPdftkKeyword(args[k]); };
  // Inputs.
  for (; i < args.size() && !atKeyword(i); ++i) {
    std::string handle, name = args[i];
    // A wildcard can turn one word into several inputs, and each gets the word's handle so that
    // both lists stay in step.
    SplitHandle(args[i], handle, name);
    for (const std::string& path : ExpandInput(folder, name)) {
      request.Inputs.push_back({path, ""});
      request.Handles.push_back(handle);
    }
  }
  if (request.Inputs.empty()) throw PdfError("No input PDF given");
  // Passwords: by handle, or in the order of the inputs.
  if (i < args.size() && Lower(args[i]) == "input_pw") {
    // Counts only the passwords given without a handle; those with one do not advance it.
    // Passwords beyond the number of inputs are ignored.
    std::size_t next = 0;
    for (++i; i < args.size() && !atKeyword(i); ++i) {
      std::string handle, password;
      if (SplitHandle(args[i], handle, password)) {
        auto at = std::find(request.Handles.begin(), request.Handles.end(), handle);
        if (at == request.Handles.end()) throw PdfError("Password handle has no associated file: " + handle);
        request.Inputs[at - request.Handles.begin()].Password = password;
      } else if (next < request.Inputs.size()) {
        request.Inputs[next++].Password = args[i];
      }
    }
  }
  // Operation.
  std::string op = i < args.size() ? Lower(args[i]) : "";
  // Leaves i on the file name, so the callers step once more to reach the options.
  auto needFile = [&](const char* what) {
    if (i + 1 >= args.size()) throw PdfError(std::string("Missing ") + what + " file name");
    return InFolder(folder, args[++i]);
  };
  // A missing operation means all pages of all inputs. For "output" the cursor stays on that word,
  // because the option loop below reads it.
  if (op == "cat" || op.empty() || op == "output") {
    request.Operation = PdftkOperation::Cat;
    if (op == "cat") {
      // Everything up to "output" is read as a range, so an option word placed before it is
      // refused.
      for (++i; i < args.size() && Lower(args[i]) != "output"; ++i)
        request.Ranges.push_back(ParsePageRange(args[i], request.Handles));
    }
  } else if (op == "burst") {
    request.Operation = PdftkOperation::Burst;
    ++i;
  } else if (op == "background" || op == "stamp" || op == "multibackground" || op == "multistamp") {
    request.Operation = op == "background"        ? PdftkOperation::Background
                        : op == "stamp"           ? PdftkOperation::Stamp
                        : op == "multibackground" ? PdftkOperation::MultiBackground
                                                  : PdftkOperation::MultiStamp;
    request.Overlay.Path = needFile("background or stamp");
    ++i;
  } else if (op == "dump_data" || op == "dump_data_utf8") {
    request.Operation = PdftkOperation::DumpData;
    ++i;
  } else if (op == "update_info" || op == "update_info_utf8") {
    request.Operation = PdftkOperation::UpdateInfo;
    request.InfoUtf8 = op == "update_info_utf8";
    request.InfoFile = needFile("info");
    ++i;
  } else {
    throw PdfError("Operation not supported: " + args[i]);
  }
  // Counted after wildcards are expanded: "*.pdf" with two matches is refused for a burst too.
  if (request.Operation != PdftkOperation::Cat && request.Inputs.size() > 1)
    throw PdfError("Only one input PDF is allowed for " + op);
  // Output and output options.
  bool encryptionNamed = false;
  // Options may come in any order, and the last of a repeated one counts. The words dont_ask,
  // do_ask and verbose are accepted and change nothing.
  for (; i < args.size(); ++i) {
    std::string word = Lower(args[i]);
    if (word == "output") {
      if (i + 1 >= args.size()) throw PdfError("Missing output file name");
      request.Output = InFolder(folder, args[++i]);
    } else if (word == "encrypt_40bit" || word == "encrypt_128bit") {
      request.Options.encryption = word == "encrypt_40bit" ? Encryption::Rc4Bits40 : Encryption::Rc4Bits128;
      encryptionNamed = true;
    } else if (word == "owner_pw" || word == "user_pw") {
      if (i + 1 >= args.size()) throw PdfError("Missing password after " + args[i]);
      (word == "owner_pw" ? request.Options.OwnerPassword : request.Options.UserPassword) = args[++i];
    } else if (word == "allow") {
      Permissions& p = request.Options.Allow;
      // Looks one word ahead and stops before the first word that is no permission, so the outer
      // loop's step lands on that word and reads it as an option.
      for (; i + 1 < args.size(); ++i) {
        std::string w = Lower(args[i + 1]);
        if (w == "printing") p.Printing = true;
        else if (w == "degradedprinting") p.DegradedPrinting = true;
        else if (w == "modifycontents") p.ModifyContents = true;
        else if (w == "assembly") p.Assembly = true;
        else if (w == "copycontents") p.CopyContents = true;
        else if (w == "screenreaders") p.ScreenReaders = true;
        else if (w == "modifyannotations") p.ModifyAnnotations = true;
        else if (w == "fillin") p.FillIn = true;
        else if (w == "allfeatures") p = Permissions::All();
        else break;
      }
    } else if (word == "dont_ask" || word == "do_ask" || word == "verbose") {
    } else {
      throw PdfError("Unexpected text: " + args[i]);
    }
  }
  // Passwords without an encryption word: 128 bits, as pdftk did.
  if (!encryptionNamed && (!request.Options.OwnerPassword.empty() || !request.Options.UserPassword.empty()))
    request.Options.encryption = Encryption::Rc4Bits128;
  // A dump without an output goes to StandardOutput, and RunPdftk gives a burst its default
  // pattern.
  if (request.Output.empty() && request.Operation != PdftkOperation::DumpData &&
      request.Operation != PdftkOperation::Burst)
    throw PdfError("Missing output file name");
  return request;
}

namespace {

std::string FailureMessages(const std::exception& e) {
  return std::string("Error: ") + e.what() + "\nDone.  Input errors, so no output created.\n";
}

}  // namespace

// Needs at least one input, as ParsePdftkRequest ensures, because most operations take Inputs[0]
// without a check.
PdftkOutcome RunPdftkRequest(const PdftkRequest& r, const std::string* inputBytes) {
  PdftkOutcome outcome;
  try {
    switch (r.Operation) {
      case PdftkOperation::Cat:
        Cat(r.Inputs, r.Ranges, r.Output, r.Options);
        break;
      case PdftkOperation::Burst:
        Burst(r.Inputs[0], r.Output, r.Options);
        break;
      case PdftkOperation::Background:
        Overlay(r.Inputs[0], OverlayKind::Background, r.Overlay, r.Output, r.Options);
        break;
      case PdftkOperation::Stamp:
        Overlay(r.Inputs[0], OverlayKind::Stamp, r.Overlay, r.Output, r.Options);
        break;
      case PdftkOperation::MultiBackground:
        Overlay(r.Inputs[0], OverlayKind::MultiBackground, r.Overlay, r.Output, r.Options);
        break;
      case PdftkOperation::MultiStamp:
        Overlay(r.Inputs[0], OverlayKind::MultiStamp, r.Overlay, r.Output, r.Options);
        break;
      case PdftkOperation::DumpData: {
        std::string text = inputBytes ? DumpData(r.Inputs[0], *inputBytes) : DumpData(r.Inputs[0]);
        if (r.Output.empty()) outcome.StandardOutput = text;
        else WriteTextFile(r.Output, text);
        break;
      }
      case PdftkOperation::UpdateInfo: {
        std::ifstream in(r.InfoFile, std::ios::binary);
        if (!in) throw PdfError("Failed to open info file: " + r.InfoFile);
        std::stringstream text;
        // An empty file sets the failure bit of text, but str() still returns an empty string, so
        // the update simply has no entries.
        text << in.rdbuf();
        auto entries = ParseInfoFile(text.str());
        if (!r.InfoUtf8)
          for (auto& entry : entries) entry.second = DecodeInfoEntities(entry.second);
        UpdateInfo(r.Inputs[0], entries, r.Output, r.Options);
        break;
      }
    }
    // Reached only when no call threw, so an outcome has either Succeeded set or Messages filled.
    outcome.Succeeded = true;
  } catch (const std::exception& e) {
    outcome.Messages = FailureMessages(e);
  }
  return outcome;
}

PdftkOutcome RunPdftk(const std::vector<std::string>& args, const std::string& folder) {
  PdftkRequest r;
  try {
    r = ParsePdftkRequest(args, folder);
  } catch (const std::exception& e) {
    PdftkOutcome outcome;
    outcome.Messages = FailureMessages(e);
    return outcome;
  }
  // Must happen before the run, because RunPdftkRequest hands Output to Burst unchanged. With this
  // pattern page 12 becomes "pg_0012.pdf".
  if (r.Operation == PdftkOperation::Burst && r.Output.empty()) r.Output = InFolder(folder, "pg_%04d.pdf");
  return RunPdftkRequest(r);
}

}  // namespace zorv::pdf
