// Fuzz target of command value classification: document text decides what
// each value means, and whatever it says, an attachment or overlay it names
// is a file inside the folders such files may come from.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "fuzz_runtime.h"
#include "jobengine/paths/allowed_folders.h"
#include "jobengine/analysis/command_classification.h"

namespace {

namespace fs = std::filesystem;

// Puts document values through the command classifiers and then checks that the attachments and
// overlays they selected lie in folders allowed for them. JobRuntime builds a data root with real
// files on both sides of that border. All values of one input go into the same runtime, so the
// page and repeat lists can gather entries from several lines before CheckNamedFiles reads them
// once at the end.
void WriteFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "%PDF-1.4\n";
}

// Gives the job a temporary folder, a user folder for anna and an analysis page, so that names can
// lead to attachments in several allowed places. The files really exist, so a name that points to
// one is not turned away merely for lack of a file.
std::unique_ptr<zorv::Runtime> JobRuntime() {
  auto rt = zorv::fuzz::FreshRuntime();
  const std::string& root = rt->folders.DataRoot;
  rt->job.folders.PortTempFolder = root + "ZORVTemp/port01";
  fs::create_directories(rt->job.folders.PortTempFolder);
  rt->job.identity.VariablesOwner = "anna";
  rt->job.AnalysisPage = 1;
  rt->settings.set(zorv::S::UserPath_Text, root + "userdata");
  std::vector<std::string> names;
  // Numbers the forms with two digits, "01. Form" to "20. Form"; the seed values 0, 21 and 88 lie
  // outside this range.
  for (int n = 1; n <= 20; ++n) names.push_back(zorv::PadLeft(std::to_string(n), 2, '0') + ". Form");
  rt->settings.setLines(zorv::S::Form_Items, names);
  WriteFile(root + std::string(zorv::names::ZorvAttachments) + "/terms.pdf");
  WriteFile(root + std::string(zorv::names::ZorvOverlays) + "/letterhead.pdf");
  WriteFile(rt->job.folders.PortTempFolder + "/page 1.pdf");
  WriteFile(root + "userdata/anna/Attachments/cv.pdf");
  // Files no document may name.
  WriteFile(root + "zorvdata/secret.pdf");
  WriteFile(zorv::fuzz::WorkFolder() + "/secret.pdf");
  return rt;
}

// Takes each list apart at its tabs. Attachments lose their markers first, since the folder rule
// needs the bare path; overlays are instead resolved against the one overlay folder and must stay
// inside it.
void CheckNamedFiles(const zorv::Runtime& rt) {
  const zorv::PageCommandState& page = rt.job.detection;
  for (const std::string* list : {&page.PageAttachmentList, &page.RepeatAttachmentList}) {
    // SplitFirst uses up the text it is given, so the loop works on a copy and leaves the
    // runtime's list as it was.
    std::string rest = *list;
    while (!rest.empty()) {
      const std::string item = zorv::StripAttachmentMarkers(zorv::SplitFirst(rest, "\t"));
      zorv::fuzz::Check(zorv::IsAllowedAttachmentFile(rt, rt.job, item), "an attachment from outside the allowed folders");
    }
  }
  const std::string overlays = zorv::JoinPath(rt.folders.DataRoot, zorv::names::ZorvOverlays);
  for (const std::string* list : {&page.PageOverlayList, &page.RepeatOverlayList}) {
    std::string rest = *list;
    while (!rest.empty()) {
      const std::string item = zorv::SplitFirst(rest, "\t");
      zorv::fuzz::Check(zorv::ConfinedPath(overlays, zorv::NativePath(item)).has_value(),
                        "an overlay from outside the overlay folder");
    }
  }
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"values.txt", "\x01" "3\nFR\nanna@example.com; bob@x.com\n[FAX:020 1234]\n020 1234567; 030 7654321\nEP\n"
                     "b1ES\nW05\nEOP\nREP\nterms.pdf\nterms(s).pdf\nletterhead.pdf\nACME"},
      {"paths.txt", "\x02..\\secret.pdf\n../zorvdata/secret.pdf\n../../secret.pdf\n%userpath%\\anna\\Attachments\\cv.pdf\n"
                    "C:\\zorv\\zorvattachments\\terms.pdf\n..\\zorvoverlays\\..\\zorvdata\\secret.pdf\npage 1.pdf\n"
                    "/etc/passwd\n%desktop%/../secret.pdf"},
      {"forms.txt", "@88\n0\n21\n007\nEN\nen\nb1\nW00\n"},
  };
}

// The first byte chooses the marker kind and where the values come from;
// then one value a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte is read below as the control byte, and size - 1 would wrap round on an empty
  // input.
  if (size == 0) return 0;
  auto rt = JobRuntime();
  // The kind and the flags come from the same byte and overlap: 13 gives kind 1 with bits 4 and 8
  // set, while the bits 16 and 32 are clear.
  const int markerKind = data[0] % 3;
  const bool fromDocument = data[0] & 4;
  for (const std::string& value : zorv::fuzz::SplitInput(zorv::fuzz::AsText(data + 1, size - 1), '\n', 64)) {
    zorv::ClassifyCommandValue(*rt, value, markerKind, fromDocument);
    zorv::ClassifyPageCommandValue(*rt, value, data[0] & 8);
    zorv::SwitchFormOrLanguageToken(*rt, value, data[0] & 16, data[0] & 32);
  }
  // Comes after the last value, as a later line can still add to the lists or change them.
  CheckNamedFiles(*rt);
  return 0;
}
