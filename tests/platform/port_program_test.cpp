#include "platform/portmonitor/port_program.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

std::string Get(const std::vector<std::pair<std::string, std::string>>& env, const std::string& name) {
  for (const auto& [k, v] : env)
    if (k == name) return v;
  return "<unset>";
}

TEST(PortProgram, PortQueuesAndNames) {
  EXPECT_EQ(PortSlotOfQueue("ScrivaneZORVThread07"), 7);
  EXPECT_EQ(PortSlotOfQueue("ScrivaneZORVThread10"), 10);
  EXPECT_FALSE(PortSlotOfQueue("ScrivaneZORVThread11"));
  EXPECT_FALSE(PortSlotOfQueue("ScrivaneZORV"));
  EXPECT_EQ(PortName("ScrivaneZORV", 3), "ScrivaneZORVThread03");
  CupsJobRequest r;
  r.Queue = "ScrivaneZORVThread04";
  EXPECT_EQ(PrinterNameOf(r), "ScrivaneZORV");
  r.DeviceUri = "zorv:/Invoices%20Printer";
  EXPECT_EQ(PrinterNameOf(r), "Invoices Printer");
}

TEST(PortProgram, RouteOptionRoundTripAndRejects) {
  std::vector<std::string> fields{"host,1", "joe", "07", "/q/in", "Invoice 7 (€)", "ACME"};
  auto decoded = DecodeRouteOption(EncodeRouteOption(fields));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, fields);
  EXPECT_FALSE(DecodeRouteOption("a,b"));
  EXPECT_FALSE(DecodeRouteOption("a,b,c,d,e,%G1"));
  EXPECT_EQ(RoutedDocumentNameOf({"h", "u", "", "", "t", ""}), "\xFEh\xFEu\xFE\xFE\xFEt\xFE\xFE");
}

TEST(PortProgram, EnvironmentFromTheCupsJob) {
  CupsJobRequest r;
  r.JobId = "17";
  r.User = "alice";
  r.Title = "Q3 report";
  r.Copies = 3;
  r.Queue = "ScrivaneZORVThread02";
  r.PrinterInfo = "02 DE [ACME]";
  r.PrinterLocation = "2nd floor";
  r.Options = "media=iso_a4_210x297mm media-source=tray-2 orientation-requested=4 job-originating-host-name=pc17";
  auto env = JobEnvironment(r, "ScrivaneZORVThread02", "zorvlpd");
  EXPECT_EQ(Get(env, "REDMON_USER"), "alice");
  EXPECT_EQ(Get(env, "REDMON_PORT"), "ScrivaneZORVThread02");
  EXPECT_EQ(Get(env, "REDMON_DOCNAME"), "Q3 report");
  EXPECT_EQ(Get(env, "REDMON_JOB"), "17");
  EXPECT_EQ(Get(env, "REDMON_MACHINE"), "pc17");
  EXPECT_EQ(Get(env, "REDMON_PRINTER"), "ScrivaneZORV");
  EXPECT_EQ(Get(env, "ZORV_JOB_COPIES"), "3");
  EXPECT_EQ(Get(env, "ZORV_JOB_MEDIA"), "iso_a4_210x297mm");
  EXPECT_EQ(Get(env, "ZORV_JOB_MEDIA_SOURCE"), "tray-2");
  EXPECT_EQ(Get(env, "ZORV_JOB_ORIENTATION"), "4");
  EXPECT_EQ(Get(env, "ZORV_PRINTER_INFO"), "02 DE [ACME]");
  EXPECT_EQ(Get(env, "ZORV_PRINTER_LOCATION"), "2nd floor");
}

TEST(PortProgram, RoutingOnlyFromTheLpdAccount) {
  CupsJobRequest r;
  r.Title = "plain";
  r.Options = std::string(kRouteOption) + "=" + EncodeRouteOption({"h", "kim", "03", "", "Statement", ""});
  r.User = "mallory";
  EXPECT_EQ(Get(JobEnvironment(r, "P01", "zorvlpd"), "REDMON_DOCNAME"), "plain");
  r.User = "zorvlpd";
  EXPECT_EQ(Get(JobEnvironment(r, "P01", "zorvlpd"), "REDMON_DOCNAME"), "\xFEh\xFEkim\xFE" "03\xFE\xFEStatement\xFE\xFE");
  EXPECT_EQ(Get(JobEnvironment(r, "P01", ""), "REDMON_DOCNAME"), "plain");  // no LPD account configured
}

}  // namespace
}  // namespace zorv
