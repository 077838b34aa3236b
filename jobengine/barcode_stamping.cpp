#include "jobengine/barcode_stamping.h"

namespace zorv {

// Built with barcode stamping; until then the PDF stays as it is.
void StampBarcodes(Runtime&, const std::string&, int) {}

}  // namespace zorv
