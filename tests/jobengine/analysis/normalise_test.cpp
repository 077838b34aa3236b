// Amounts and dates as captured variables store them, and the safe path
// names of archive targets.
#include <gtest/gtest.h>

#include "jobengine/analysis/normalise_amount.h"
#include "jobengine/analysis/normalise_date.h"
#include "jobengine/paths/safe_path_name.h"

namespace zorv {
namespace {

struct AmountCase {
  std::string In;
  double Default;
  std::string Out;
};

TEST(NormaliseAmount, CurrencyMarksSeparatorsAndRounding) {
  const AmountCase cases[] = {
      {"$ 1.234,50", 0, "1234.50"},
      {"EUR 1,234.5", 0, "1234.50"},
      {"usd12", 0, "12.00"},
      {"AUD$ 7,5", 0, "7.50"},
      {"\u20AC 3,999", 0, "4.00"},  // one separator: it is the decimal one
      {"\u00A3-0,004", 0, "0.00"},
      {"-12.345", 0, "-12.35"},    // half away from zero, on the digits themselves
      {"1.005", 0, "1.01"},
      {"999.995", 0, "1000.00"},
      {"1.234.567,891", 0, "1234567.89"},
      {"12abc", 0, "0.00"},
      {"", 2.5, "2.50"},
      {"1,234,567", 0, "0.00"},  // "," as decimal twice: not a number
      {" 1,50000 ", kPreciseAmount, "1.5"},
      {"7", kPreciseAmount, "7"},
      {"0.123456789", kPreciseAmount, "0.12345679"},
      {"  n/a ", kPreciseAmount, "n/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseAmount(c.In, c.Default), c.Out) << c.In;
}

struct DateCase {
  std::string In, Order, Out;
};

TEST(NormaliseDate, OrdersSeparatorsMonthNamesAndValidity) {
  const DateCase cases[] = {
      {"31.12.24", "DMY", "2024-12-31"},
      {"311224", "DMY", "2024-12-31"},
      {"31.11.24", "DMY", "31.11.24"},  // November has 30 days: kept, trimmed
      {" 1.2.51 ", "DMY", "1951-02-01"},
      {"12/31/2024", "MDY", "2024-12-31"},
      {"20240229", "YMD", "2024-02-29"},
      {"20230229", "YMD", "20230229"},
      {"1012024", "DMY", "2024-01-01"},  // 7 digits: a leading 0
      {"31 Dec 2024", "DMY", "2024-12-31"},
      {"Dec 31, 2024", "mdy", "2024-12-31"},
      {"3 m\u00E4rz 2024", "DMY", "2024-03-03"},
      {"14 juillet 2024", "DMY", "2024-07-14"},
      {"2 juin 2024", "DMY", "2024-06-02"},
      {"5 okt 2024", "DMY", "2024-10-05"},
      {"1-1-2", "DMY", "2002-01-01"},  // five characters: a leading 0 first
      {"1.1", "DMY", "1.1"},
      {"31.12.24", "DM", "31.12.24"},  // no year in the order: as it is
      {"xx.yy.zz", "DMY", "xx.yy.zz"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseDate(c.In, c.Order), c.Out) << c.In << " " << c.Order;
}

TEST(SafePathName, ForbiddenCharactersSeparatorsAndBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"/archive/In*voice?<1>|\"2\".pdf", "/archive/In_voice__1___2_.pdf"},
      {"C:\\Archive\\a:b.pdf", "C:/Archive/a_b.pdf"},
      {"/archive//2024 / inv .pdf", "/archive/2024/inv.pdf"},
      {"/a/tab\there.pdf", "/a/tab_here.pdf"},
      {"ftp://user:pw@host/a?b", "ftp://user:pw@host/a?b"},
      {std::string("/a/b\xFF.pdf"), "/a/b_.pdf"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafePathName(in), out) << in;
}

}  // namespace
}  // namespace zorv
