// The summary fields of a compound document (a Word .doc): what its
// "\005SummaryInformation" and "\005DocumentSummaryInformation" streams hold.
#pragma once

#include <string>

namespace zorv::xls {

struct GsfLibrary;

struct DocumentSummary {
  std::string Title, Subject, Author, Manager, Company, Category, Comments, PresentationTarget;  // UTF-8
};

// Empty fields when the file is no compound document, lacks the streams or
// libgsf cannot be loaded (`library` nullptr: none could be).
DocumentSummary ReadDocumentSummary(const std::string& path);
DocumentSummary ReadDocumentSummary(const std::string& path, const GsfLibrary* library);

}  // namespace zorv::xls
