#include "jobengine/analysis/page_end.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "core/startup/invoice_test_file.h"
#include "jobengine/analysis/mail_to_fax_addresses.h"
#include "jobengine/analysis/route_by_channels.h"
#include "jobengine/analysis/command_classification.h"
#include "jobengine/analysis/page_lookups.h"
#include "jobengine/analysis/pattern_helpers.h"

namespace zorv {
namespace {

// The invoice brand delivers to fixed addresses of its client firms.
constexpr std::string_view kInvoiceClientDomain = "@inbound.invoices.example.com";
constexpr std::string_view kInvoiceDeliveryAddress = "delivery@invoices.example.com";
constexpr std::string_view kInvoiceTestDeliveryAddress = "test-delivery@invoices.example.com";
constexpr std::string_view kInvoicePartnerDomain = "@partner.invoices.example.com";

bool InvoiceBrand(const Process& rt) { return rt.brand.BrandMode == BrandKind::Invoice; }

// The first line of the test file beside the program, when it exists.
std::string TestDeliveryAddress(const Process& rt) {
  const auto lines = InvoiceTestFileLines(rt);
  if (lines && !lines->empty()) return lines->front();
  return std::string(kInvoiceTestDeliveryAddress);
}

void InvoiceRecipients(const Process& rt, JobState& job) {
  PageCommandState& page = job.detection;
  const auto& ids = job.captures.InvoiceIdentifiers;
  if (!page.PageEmailList.empty() || Trim(ids[InvoiceNumber]).empty()) return;
  if (Trim(ids[CustomerAbn]).empty() && Trim(ids[CustomerDuns]).empty() && Trim(ids[CustomerCibn]).empty()) return;
  std::string address;
  if (rt.brand.BrandSubMode == 2)
    address = rt.settings.checked(S::BilvaneTestMode_Checked) ? TestDeliveryAddress(rt)
                                                              : std::string(kInvoiceDeliveryAddress);
  else
    address = ids[InvoiceNumber] + "-" + ids[CustomerAbn] + std::string(kInvoicePartnerDomain);
  page.PageEmailList = address + "\t";
}

void RepeatOnLaterPages(const Process& rt, JobState& job) {
  PageCommandState& p = job.detection;
  if (!p.RepSeen) return;
  if (!p.RepeatEmailList.empty()) p.PageEmailList = p.RepeatEmailList;
  if (!p.RepeatFaxList.empty()) p.PageFaxList = p.RepeatFaxList;
  if (!p.RepeatAttachmentList.empty()) p.PageAttachmentList = p.RepeatAttachmentList;
  p.RepeatEmailList = p.PageEmailList;
  p.RepeatFaxList = p.PageFaxList;
  p.RepeatOverlayList = p.PageOverlayList;
  p.RepeatAttachmentList = p.PageAttachmentList;
  if (!Trim(p.RepeatEmailList + p.RepeatFaxList + p.RepeatOverlayList + p.RepeatAttachmentList).empty())
    job.PageHasNoDestination = false;
}

void FileItems(Runtime& rt, const std::string& list) {
  std::string rest = list;
  while (!rest.empty()) ClassifyPageCommandValue(rt, SplitFirst(rest, "\t"), false);
}

}  // namespace

std::string InvoiceClientAddress(std::string_view identifier) {
  return Trim("A" + TextToHexDigits(identifier) + std::string(kInvoiceClientDomain));
}

std::vector<std::string> CommentWords(const Process& rt, const JobState& job) {
  std::vector<std::string> words;
  std::string rest = job.identity.PrinterCommentTokens;
  while (!rest.empty()) {
    const std::string word = SplitFirst(rest, " ");
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

void ApplyPostProcessingCode(const Process& rt, JobState& job) {
  PageCommandState& p = job.detection;
  const std::string code = p.PostProcessingCode;
  const auto keepGateway = [&] { p.PageEmailList = KeepMailToFaxAddresses(rt, p.PageEmailList); };
  const auto dropGateway = [&] {
    p.PageFaxList.clear();
    p.PageEmailList = DropMailToFaxAddresses(rt, p.PageEmailList);
  };
  if (StartsWith(code, "b1")) {
    RouteByChannels(rt, job);
  } else if (code == "N") {
    p.PageEmailList.clear();
    p.PageFaxList.clear();
  } else if (code == "F" || code == "FP") {
    keepGateway();
  } else if (code == "E" || code == "EP") {
    dropGateway();
  } else if (code == "P") {
    p.PageEmailList.clear();
    p.PageFaxList.clear();
  } else if (code == "EF" || code == "EFP") {
    // E-mail wins when the page has real addresses; else the fax stays.
    const std::string mail = DropMailToFaxAddresses(rt, p.PageEmailList);
    if (!mail.empty()) {
      p.PageFaxList.clear();
      p.PageEmailList = mail;
    }
  } else if (code == "FE" || code == "FEP") {
    // The fax wins when there is one.
    if (!p.PageFaxList.empty() || !KeepMailToFaxAddresses(rt, p.PageEmailList).empty()) keepGateway();
  }
  if (code == "P" || code == "EP" || code == "FP" || code == "EFP" || code == "FEP") job.PageAlsoPrinted = true;
}

void EndOfPage(Runtime& rt, int page) {
  JobState& job = rt.job;
  PageCommandState& p = job.detection;
  ProcessSql(rt, page, 0);
  ProcessSql(rt, page, 1);
  ClassifyPageCommandValue(rt, job.CurrentLanguage, false);
  ClassifyPageCommandValue(rt, job.CurrentForm, true);
  ApplyPostProcessingCode(rt, rt.job);
  for (const std::string& word : CommentWords(rt, rt.job)) ClassifyPageCommandValue(rt, word, !InvoiceBrand(rt));
  RepeatOnLaterPages(rt, rt.job);
  if (InvoiceBrand(rt)) InvoiceRecipients(rt, rt.job);
  FileItems(rt, p.PageEmailList);
  FileItems(rt, p.PageFaxList);
  FileItems(rt, p.PageOverlayList);
  FileItems(rt, p.PageAttachmentList);
  p.PageEmailList.clear();
  p.PageFaxList.clear();
  p.PageOverlayList.clear();
  p.PageAttachmentList.clear();
  if (p.EopSeen) {
    p.RepeatEmailList.clear();
    p.RepeatFaxList.clear();
    p.RepeatOverlayList.clear();
    p.RepeatAttachmentList.clear();
  }
  p.EopSeen = false;
  p.PostProcessingCode.clear();
}

}  // namespace zorv
