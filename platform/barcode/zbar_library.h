// zbar, loaded when a job first reads barcodes. Linked, it cost every job's
// start, though few jobs read barcodes. Used inside platform/barcode only.
#pragma once

#include <zbar.h>

namespace zorv::barcode {

#define ZORV_ZBAR_FUNCTIONS(F)                                                                                      \
  F(zbar_image_scanner_create) F(zbar_image_scanner_destroy) F(zbar_image_scanner_set_config) F(zbar_image_create) \
  F(zbar_image_destroy) F(zbar_image_set_format) F(zbar_image_set_size) F(zbar_image_set_data) F(zbar_scan_image)  \
  F(zbar_image_first_symbol) F(zbar_symbol_next) F(zbar_symbol_get_type) F(zbar_symbol_get_data)                    \
  F(zbar_symbol_get_data_length) F(zbar_symbol_get_orientation) F(zbar_symbol_get_loc_size)                         \
  F(zbar_symbol_get_loc_x) F(zbar_symbol_get_loc_y)

struct ZbarLibrary {
#define ZORV_ZBAR_MEMBER(name) decltype(&zbar::name) name = nullptr;
  ZORV_ZBAR_FUNCTIONS(ZORV_ZBAR_MEMBER)
#undef ZORV_ZBAR_MEMBER
};

inline constexpr const char* kZbarFileName = "libzbar.so.0";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadZbar(const char* fileName, ZbarLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const ZbarLibrary* Zbar();

}  // namespace zorv::barcode
