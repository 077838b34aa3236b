// The PCL interpreter's command line, in Ghostscript's switch syntax: a
// switch's name and value are joined by "=" or "#".
//   -sDEVICE#pdfwrite -sOutputFile#"<pdf>" "-J@PJL SET PAPER=A4"
//   "-J@PJL SET ORIENTATION=PORTRAIT" -dNOPAUSE -dBATCH ... "<input>"
#pragma once

#include <string>
#include <vector>

#include "platform/pcl/pcl_job_control.h"

namespace zorv::pcl {

struct PclCommandLine {
  std::string device = "pdfwrite";
  std::string outputFile;
  std::vector<std::string> inputs;
  JobDefaults defaults;  // from the -J job-control lines
};

// Switches this renderer has no use for (-dNOPAUSE, -dPDFSETTINGS, ...) are
// accepted and passed over.
PclCommandLine ParsePclCommandLine(const std::vector<std::string>& arguments);

}  // namespace zorv::pcl
