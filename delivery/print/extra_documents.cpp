// Extra documents filled from the XML data file an archive step wrote: the
// root's leaves are header fields of every page, its elements with children
// are records. A template that holds each record field once takes one
// record a page; one that holds them several times (labels on a sheet)
// takes a record into each slot until no slot is left.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "delivery/print/extra_document_pages.h"
#include "delivery/print/extra_documents.h"

namespace zorv {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct XmlData {
  Fields Header;
  std::vector<Fields> Records;
};

XmlData ReadXmlData(const std::string& file) {
  XmlData data;
  pugi::xml_document doc;
  if (file.empty() || !doc.load_file(file.c_str())) return data;  // the fields stay unfilled
  for (pugi::xml_node child : doc.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    if (!child.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
      data.Header.emplace_back(child.name(), child.child_value());
      continue;
    }
    Fields record;
    for (pugi::xml_node field : child.children())
      if (field.type() == pugi::node_element) record.emplace_back(field.name(), field.child_value());
    data.Records.push_back(std::move(record));
  }
  return data;
}

std::string Placeholder(std::string_view name) { return "%" + std::string(name) + "%"; }

// How many record variables of the form the template holds just once: 0
// when they stand in several slots.
struct TemplateShape {
  bool UsesRecords = false;
  int SlotCount = 0;
};
TemplateShape ShapeOf(const Process& rt, const JobState& job, const WorkingTemplate& source) {
  TemplateShape shape;
  WorkingTemplate probe = source;
  const std::vector<VariableDefinition>& defs = job.VariableDefinitions;
  for (std::size_t n = 1; n < defs.size() && n <= static_cast<std::size_t>(kFormVariables); ++n) {
    if (!defs[n].Xml || defs[n].XmlHeader || defs[n].Name.empty()) continue;
    if (!FillTemplateField(probe, Placeholder(defs[n].Name), "")) continue;
    shape.UsesRecords = true;
    ++shape.SlotCount;
    if (FillTemplateField(probe, Placeholder(defs[n].Name), "")) --shape.SlotCount;
  }
  return shape;
}

// Fills one template with the data and prints its pages.
void FillTemplate(const Process& rt, JobState& job, ExtraDocumentPages& pages, const WorkingTemplate& source,
                  const XmlData& data, int parameterCopies) {
  const TemplateShape shape = ShapeOf(rt, job, source);
  auto fresh = [&] {
    WorkingTemplate page = source;
    for (const auto& [name, value] : data.Header) FillEveryTemplateField(page, Placeholder(name), value);
    return page;
  };
  int copies = parameterCopies;
  for (const auto& [name, value] : data.Header)
    if (EqualsIgnoreCase(name, "copies")) copies = static_cast<int>(ToIntDef(value, 1));
  int labels = kUnsetCount;
  WorkingTemplate page = fresh();

  if (shape.UsesRecords) {
    for (std::size_t r = 0; r < data.Records.size(); ++r) {
      bool freshPage = false;
      for (;;) {
        bool filledAny = false;
        for (const auto& [name, value] : data.Records[r]) {
          if (EqualsIgnoreCase(name, "copies") && labels == kUnsetCount) labels = static_cast<int>(ToIntDef(value, 1));
          if (FillTemplateField(page, Placeholder(name), value)) filledAny = true;
        }
        if ((filledAny || freshPage) && shape.SlotCount == 0) break;  // the record is placed
        if (!filledAny && shape.SlotCount > 0) labels = 1;
        pages.Print(page, copies, labels);
        labels = kUnsetCount;
        page = fresh();
        if (shape.SlotCount > 0) break;
        if (r == 0) return;  // the first record fits no page of this template
        freshPage = true;    // once more on the fresh page
      }
    }
    // Slots no record took stay empty.
    std::set<std::string> names;
    for (const Fields& record : data.Records)
      for (const auto& field : record) names.insert(ToLower(field.first));
    for (const std::string& name : names)
      while (FillTemplateField(page, Placeholder(name), "")) {
      }
    if (shape.SlotCount > 0) return;
  }
  pages.Print(page, copies, labels);
}

}  // namespace

void PrintExtraDocuments(const Process& rt, JobState& job, const std::string& dataFile, const std::string& templateList,
                         const std::string& title, const std::string& parameters, const std::string&) {
  ExtraDocumentCall call(rt, job, templateList, title, parameters, false);
  WriteLog(rt, "Tray=" + call.Parameters().Tray, LogDebug5);
  const XmlData data = ReadXmlData(LocalPath(rt, dataFile));
  call.ForEachTemplate([&](ExtraDocumentPages& pages, const WorkingTemplate& source) {
    FillTemplate(rt, job, pages, source, data, call.Parameters().Copies);
  });
}

}  // namespace zorv
