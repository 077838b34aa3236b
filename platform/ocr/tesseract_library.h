// Tesseract, loaded when a job first recognises a page. Linked, it and
// leptonica made every job's start the slowest part of a short job, though
// few jobs use OCR. Its C interface is used: a table of plain functions,
// found by name. Used inside platform/ocr only.
#pragma once

#include <tesseract/capi.h>

#include "common/process/run_time_library.h"

namespace zorv::ocr {

#define ZORV_TESSERACT_FUNCTIONS(F)                                                                                  \
  F(TessBaseAPICreate) F(TessBaseAPIDelete) F(TessBaseAPIInit2) F(TessBaseAPISetPageSegMode) F(TessBaseAPISetImage) \
  F(TessBaseAPISetSourceResolution) F(TessBaseAPIRecognize) F(TessBaseAPIGetIterator) F(TessBaseAPIClear)           \
  F(TessBaseAPIEnd) F(TessResultIteratorDelete) F(TessResultIteratorGetPageIterator) F(TessResultIteratorNext)       \
  F(TessResultIteratorGetUTF8Text) F(TessResultIteratorConfidence) F(TessPageIteratorIsAtBeginningOf)               \
  F(TessPageIteratorBoundingBox) F(TessPageIteratorOrientation) F(TessDeleteText)

struct TesseractLibrary {
  ZORV_TESSERACT_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kTesseractFileName = "libtesseract.so.5";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadTesseract(const char* fileName, TesseractLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const TesseractLibrary* Tesseract();

}  // namespace zorv::ocr
