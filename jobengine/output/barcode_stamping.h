// Barcode stamping: the barcodes of BarcodeCommandList drawn over a PDF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

enum BarcodeDocumentKind : int { BarcodeMainDocument = 1, BarcodeLabel = 2 };

// A variable's barcode definition ("bar:code128:2:80:rb:0") split into its
// destination and the rest in lower case; nullopt unless the rest names an
// accepted type followed by ":".
struct BarcodeDefinitionParts {
  std::string Destination;
  std::string Definition;
};
std::optional<BarcodeDefinitionParts> SplitBarcodeDefinition(std::string_view prefix);

// How a definition ("code128:2:80:rb:0") is drawn.
struct BarcodeDrawing {
  std::string Type;
  double Width = 4;    // module width in pixels, or zint's scale
  double Height = 100;
  std::string Alignment = "lb";
  double Rotation = 0;
};
BarcodeDrawing BarcodeDrawingOf(std::string_view definition);

// Replaces BarcodeCommandList with the barcode texts of a rendered label:
// its coloured text in the colour of a barcode variable.
void DetectBarcodeCommands(const Process& rt, JobState& job, const std::string& labelPdf);

// Draws every listed barcode over `pdf` (changed in place) and uses the list up.
void StampBarcodes(const Process& rt, JobState& job, const std::string& pdf, int kind);

}  // namespace zorv
