/*
 * Writes a request back as separate command line words, in the order in which ParsePdftkRequest
 * reads them: inputs, passwords, operation with its arguments, output, options. PdftkRequestWords
 * drives this and appends to one list, while the helpers supply the words for ranges, operation
 * and permissions.
 */
#include "platform/pdf/pdftk_request.h"

namespace zorv::pdf {
namespace {

std::string RefWord(const PageRef& ref) {
  switch (ref.kind) {
    case PageRef::End:
      return "end";
    case PageRef::FromEnd:
      return "r" + std::to_string(ref.n);
    case PageRef::Number:
      break;
  }
  // "rend" comes back as "1", because the parser stores it as page number 1.
  return std::to_string(ref.n);
}

// The parser stores "end" with n = 0, so two such ends compare equal. Differing n would only give
// "end-end", which names the same page.
bool SameRef(const PageRef& a, const PageRef& b) { return a.kind == b.kind && a.n == b.n; }

std::string TurnLetter(Turn turn) {
  switch (turn) {
    case Turn::North: return "N";
    case Turn::East: return "E";
    case Turn::South: return "S";
    case Turn::West: return "W";
    case Turn::Right: return "R";
    case Turn::Left: return "L";
    case Turn::Down: return "D";
    case Turn::None: break;
  }
  return {};
}

// Handle A, pages 3 to end, Even and Right give "A3-endevenR". Parity has to precede the turn, as
// ParsePageRange looks for them in that order. For a whole document From and To carry no meaning
// and are left out.
std::string RangeWord(const PageRange& r, const std::vector<std::string>& handles) {
  std::string word = r.Input < handles.size() ? handles[r.Input] : std::string();
  if (!r.WholeDocument) {
    word += RefWord(r.From);
    if (!SameRef(r.From, r.To)) word += "-" + RefWord(r.To);
  }
  if (r.parity == Parity::Even) word += "even";
  if (r.parity == Parity::Odd) word += "odd";
  return word + TurnLetter(r.turn);
}

const char* OperationWord(PdftkOperation operation) {
  switch (operation) {
    case PdftkOperation::Burst: return "burst";
    case PdftkOperation::Background: return "background";
    case PdftkOperation::Stamp: return "stamp";
    case PdftkOperation::MultiBackground: return "multibackground";
    case PdftkOperation::MultiStamp: return "multistamp";
    // Also stands for dump_data_utf8, since the request does not record which of the two was
    // given.
    case PdftkOperation::DumpData: return "dump_data";
    case PdftkOperation::UpdateInfo: return "update_info";
    case PdftkOperation::Cat: break;
  }
  return "cat";
}

void AllowWords(const Permissions& p, std::vector<std::string>& words) {
  const std::pair<bool, const char*> named[] = {
      {p.Printing, "Printing"},         {p.DegradedPrinting, "DegradedPrinting"}, {p.ModifyContents, "ModifyContents"},
      {p.Assembly, "Assembly"},         {p.CopyContents, "CopyContents"},         {p.ScreenReaders, "ScreenReaders"},
      {p.ModifyAnnotations, "ModifyAnnotations"}, {p.FillIn, "FillIn"}};
  std::vector<std::string> allowed;
  for (const auto& [on, word] : named)
    if (on) allowed.push_back(word);
  // Without a permission the word "allow" is left out as well. "AllFeatures" is never written; the
  // flags it set appear one by one.
  if (allowed.empty()) return;
  words.push_back("allow");
  words.insert(words.end(), allowed.begin(), allowed.end());
}

}  // namespace

std::vector<std::string> PdftkRequestWords(const PdftkRequest& r) {
  std::vector<std::string> words;
  bool passwords = false;
  for (std::size_t i = 0; i < r.Inputs.size(); ++i) {
    const std::string handle = i < r.Handles.size() ? r.Handles[i] : std::string();
    words.push_back(handle.empty() ? r.Inputs[i].Path : handle + "=" + r.Inputs[i].Path);
    passwords = passwords || !r.Inputs[i].Password.empty();
  }
  if (passwords) {
    words.push_back("input_pw");
    // One word per input, empty where there is no password, because the parser assigns them by
    // position: for "" and "x" the second input gets "x".
    for (const InputPdf& input : r.Inputs) words.push_back(input.Password);
  }
  words.push_back(OperationWord(r.Operation));
  // Changes the operation word just added, so this has to come before anything else is appended.
  if (r.Operation == PdftkOperation::UpdateInfo && r.InfoUtf8) words.back() += "_utf8";
  if (r.Operation == PdftkOperation::Cat)
    for (const PageRange& range : r.Ranges) words.push_back(RangeWord(range, r.Handles));
  if (r.Operation == PdftkOperation::Background || r.Operation == PdftkOperation::Stamp ||
      r.Operation == PdftkOperation::MultiBackground || r.Operation == PdftkOperation::MultiStamp)
    words.push_back(r.Overlay.Path);
  if (r.Operation == PdftkOperation::UpdateInfo) words.push_back(r.InfoFile);
  // An empty output is left out, which the parser accepts for a dump or a burst.
  if (!r.Output.empty()) {
    words.push_back("output");
    words.push_back(r.Output);
  }
  if (r.Options.encryption == Encryption::Rc4Bits40) words.push_back("encrypt_40bit");
  // Also written when the parser chose 128 bits merely because a password was given.
  if (r.Options.encryption == Encryption::Rc4Bits128) words.push_back("encrypt_128bit");
  if (!r.Options.OwnerPassword.empty()) words.insert(words.end(), {"owner_pw", r.Options.OwnerPassword});
  if (!r.Options.UserPassword.empty()) words.insert(words.end(), {"user_pw", r.Options.UserPassword});
  AllowWords(r.Options.Allow, words);
  words.push_back("dont_ask");
  return words;
}

}  // namespace zorv::pdf
