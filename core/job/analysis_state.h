// What document analysis keeps while it reads a document: the destinations
// of the page being read, what a REP carries over to later pages, the texts a
// PCL job's commands leave in its print data, and the history of the values
// captured for the form's variables.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

// Lists of this state are plain texts in which every item is followed by
// one TAB. An item is listed only as a whole item: a shorter address inside
// a longer one (bob@x.com in jbob@x.com) is a different item.
inline bool ListHasItem(std::string_view list, std::string_view item) {
  return ("\t" + std::string(list)).find("\t" + std::string(item) + "\t") != std::string::npos;
}

struct PageCommandState {
  // The document's form numbers; marked fresh at the start of each page's
  // first pass, when a form command in the command colour starts it anew.
  std::string DocumentFormList;
  bool DocumentFormListFresh = false;
  // Destinations of the page being read (recipients and fax numbers in
  // lower case).
  std::string PageEmailList, PageFaxList, PageOverlayList, PageAttachmentList;
  // The lists a REP carries over to the following pages.
  std::string RepeatEmailList, RepeatFaxList, RepeatOverlayList, RepeatAttachmentList;
  // The page's post-processing code, applied at the end of the page.
  std::string PostProcessingCode;
  bool EopSeen = false;  // an EOP stood on the page
  // A form number came from the document, its comments or a record (not
  // only from the form's own defaults).
  bool FormNamed = false;
  bool RepSeen = false;  // a REP stood on some page; stays for the job
  int LastRecipientPage = 0;
  // Overlays are numbered per page: 0001 for the first overlay of a page.
  int LastOverlayPage = 0;
  int OverlayCounter = 0;
  // PCL input: the command texts (each followed by TAB) and the variable
  // texts (search TAB replacement TAB) to take out of the print data.
  std::string PclCommandTexts;
  std::string PclValueTexts;
};

// The invoice brand's identifiers of the document.
enum InvoiceIdentifier { CustomerAbn = 0, CustomerDuns = 1, CustomerCibn = 2, InvoiceNumber = 3 };

// Per variable slot (0 to 200): the value history of the whole job.
struct CapturedValueState {
  std::vector<std::string> LatestValues;    // the latest value; empty: none yet
  std::vector<std::string> PageValueLists;  // the values of its last page, 0xFF between
  std::vector<int> LastValuePage;           // the page of the latest value
  // Forms (each enclosed in TABs) that define no region: their black text is
  // not examined.
  std::string FormsWithoutRegions;
  std::array<std::string, 4> InvoiceIdentifiers;
  // The page values file while command detection writes it; values found
  // outside detection go nowhere.
  std::ostream* PageValuesOut = nullptr;
};

// The per-page database look-ups (slot 0 the ERP query, slot 1 the form's
// own): what each ran last and what it returned, so that a page whose
// filled-in query and connection are unchanged reuses the result.
struct PageLookupState {
  std::array<std::string, 2> LastQuery;  // the filled query's cache key
  std::string LastConnection;
  // Column name and value of every column of every row, in order.
  std::array<std::vector<std::pair<std::string, std::string>>, 2> ResultPairs;
};

}  // namespace zorv
