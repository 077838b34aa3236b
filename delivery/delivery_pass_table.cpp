#include "delivery/delivery_pass_table.h"

#include <algorithm>

#include "delivery/archive/archive_pass.h"
#include "delivery/fax/fax_pass.h"
#include "delivery/mail/email_pass.h"
#include "delivery/print/print_pass.h"

namespace zorv {
namespace {

template <auto List>
bool HoldsRecords(const CommandLists& lists) {
  return !(lists.*List).empty();
}

int Rank(PassPlace place, bool printBeforeArchive) {
  switch (place) {
    case PassPlace::Archive: return printBeforeArchive ? 1 : 0;
    case PassPlace::Printing: return printBeforeArchive ? 0 : 1;
    case PassPlace::Afterwards: break;
  }
  return 2;
}

}  // namespace

std::vector<DeliveryPassRow> StandardDeliveryPassTable() {
  return {
      {PassPlace::Archive, {"Archive pass", HoldsRecords<&CommandLists::ArchiveCommandList>, ArchivePass}},
      {PassPlace::Printing, {"Print pass", HoldsRecords<&CommandLists::PrintCommandList>, PrintPass}},
      {PassPlace::Printing,
       {"Reduced print pass", HoldsRecords<&CommandLists::ReducedPrintCommandList>, ReducedPrintPass}},
      // The checked entries of the user printer list (PDFStd), also when every list is empty.
      {PassPlace::Printing, {"User printer pass", {}, UserPrinterPass}},
      {PassPlace::Afterwards, {"E-mail pass", HoldsRecords<&CommandLists::EmailCommandList>, EmailPass}},
      {PassPlace::Afterwards, {"Fax pass", HoldsRecords<&CommandLists::FaxCommandList>, FaxPass}},
  };
}

std::vector<DeliveryPass> OrderDeliveryPasses(const std::vector<DeliveryPassRow>& table, bool printBeforeArchive) {
  std::vector<const DeliveryPassRow*> rows;
  for (const DeliveryPassRow& row : table) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(), [&](const DeliveryPassRow* a, const DeliveryPassRow* b) {
    return Rank(a->Place, printBeforeArchive) < Rank(b->Place, printBeforeArchive);
  });
  std::vector<DeliveryPass> passes;
  for (const DeliveryPassRow* row : rows) passes.push_back(row->Pass);
  return passes;
}

}  // namespace zorv
