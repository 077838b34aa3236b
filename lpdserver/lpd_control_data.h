// What one LPD connection learns about its job: the command's queue, the
// control file's fields, and where the received data file lies.
#pragma once

#include <cstdint>
#include <string>

namespace zorv::lpd {

// The control file's print type letters (l f d g n o p r t v c) as codes.
enum LpdPrintType : unsigned char {
  lp_plain = 0,
  lp_ascii = 1,
  lp_dvi = 2,
  lp_plot = 3,
  lp_ditroff = 4,
  lp_ps = 5,
  lp_pr = 6,
  lp_fortran = 7,
  lp_troff = 8,
  lp_raster = 9,
  lp_cif = 10,
};

struct LpdControlData {
  std::string QueueName;
  std::string OriginHostName;   // H
  std::string ResponsibleUser;  // P
  std::string UserName;         // no control-file line fills it
  std::string UserMail;         // M
  std::string JobName;          // J
  std::string Banner;           // L
  std::string Title;            // T, or N when no T came first
  std::string SenderHostName;   // C
  std::string ControlFile;
  // The data file's bytes lie in this file (made by the connection, removed
  // when the connection ends); DataSize is their count.
  std::string DataPath;
  std::uint64_t DataSize = 0;
  std::string PeerAddress;
  bool Unlink = false;  // U
  unsigned char PrintType = lp_plain;
};

}  // namespace zorv::lpd
