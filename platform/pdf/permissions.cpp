/*
 * Sets the eight permission flags together, or tells whether at least one is set; a flag added
 * later must join both lists.
 */
#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

Permissions Permissions::All() {
  Permissions p;
  p.Printing = p.DegradedPrinting = p.ModifyContents = p.Assembly = true;
  p.CopyContents = p.ScreenReaders = p.ModifyAnnotations = p.FillIn = true;
  return p;
}

bool Permissions::any() const {
  return Printing || DegradedPrinting || ModifyContents || Assembly || CopyContents || ScreenReaders ||
         ModifyAnnotations || FillIn;
}

}  // namespace zorv::pdf
