// The text rules of RFC 1179 commands and control files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lpdserver/lpd_control_data.h"

namespace zorv::lpd {

using LpdLogSink = std::function<void(const std::string&)>;

// Fills `data` from the control file's lines (CR, LF or CR LF), logging
// each field it takes.
void ParseLpdControlFile(std::string_view text, LpdControlData& data, const LpdLogSink& log);

// A command line's queue name: from its second byte to the first blank.
std::string LpdQueueNameOf(std::string_view line);

// The size a data-file subcommand announces ("\3<size> dfA..."): 0 when it
// is missing, not a number or no "dfA" follows; nullopt when negative.
std::optional<unsigned long long> LpdDataFileSize(std::string_view line);
// The announced size as text, as the log shows it.
std::string LpdDataFileSizeText(std::string_view line);

}  // namespace zorv::lpd
