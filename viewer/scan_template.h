// The scan settings of the PDF Scanner page: the template a scan follows
// ("--" for none, else "01" to "99"), its page size and JPEG quality, its
// document number, and the names of what a scan writes.
#pragma once

#include <string>

#include "core/settings/settings.h"
#include "viewer/viewer_session.h"

namespace zorv {

inline constexpr const char* kNoScanTemplate = "--";
inline constexpr int kScanPixelsPerInch = 600;

// The template chosen (FormNumber), "--" when none.
std::string ScanTemplate(const Settings& settings);
bool HasScanTemplate(const Settings& settings);

// A page's width in page pixels (600 per inch) for a paper size name; an
// unknown name gives A4's.
int ScanPageWidth(const std::string& paper);
// A page's height for a picture of that size: its aspect at the page width.
int ScanPageHeight(int pageWidth, double pictureWidth, double pictureHeight);

// The JPEG quality level of a Quality entry ("35%" -> 25); any other text 100.
int JpegQualityLevel(const std::string& quality);
// BorderSize and DPI as numbers: 0 and 300 when not one.
int ScanBorder(const Settings& settings);
int ScanDpi(const Settings& settings);

// The number plus 1, zero-padded to the length it had ("0041" -> "0042",
// "9" -> "10"); a text that is no number counts as 0.
std::string NextDocumentNumber(const std::string& number);

// The text with control characters and  " * / : < > ? [ ] \ |  as "_", cut
// to 255 characters.
std::string SafeFileName(const std::string& text);

// Where the next scan goes: the tray's Output.pdf without a template, else
// "<user-data root>/Common/[<user>][<computer>][<template>][<document number>].PDF".
std::string ScanOutputPath(const ViewerSession& session);

// The info file beside a scan's PDF (its last four characters ".txt") and
// its text: "Scan <template name>", the user, the computer, CR LF between.
std::string ScanInfoPath(const std::string& pdf);
std::string ScanInfoText(const std::string& templateName, const std::string& user, const std::string& computer);

// The scan settings as a fresh template has them; `designed` keeps the
// name the page has before any template ("Scan to Output Tray").
void PutScanDefaults(Settings& settings, bool designed);

// Switches to template `next`: the shown template's settings are saved in
// the scan template file, the defaults put in, and `next`'s section
// restored over them. A failed save is returned; the switch happens anyway.
Outcome SwitchScanTemplate(ViewerSession& session, const std::string& next);

}  // namespace zorv
