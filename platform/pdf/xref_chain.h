// The cross-reference tables of a PDF file, from its last one back through
// each /Prev, read from the file's bytes. An update behind a file needs a
// few of its objects; qpdf reads and keeps every entry of every section to
// open a file, and on a tray of many updates that was most of an append,
// growing with each one. Only what is written to the letter is taken:
// tables of 20-byte entries, a trailer without a cross-reference stream or
// encryption, a /Size one past the highest object. Anything else, which
// qpdf might read only by repair, is left to qpdf.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <optional>
#include <vector>

#include "platform/pdf/windowed_file_source.h"

namespace zorv::pdf {

class XrefChain {
 public:
  // The chain whose newest table is at `newest`; nothing where any section
  // is not plain. Trailers are parsed in `context`, a QPDF that has opened
  // no file: references in them stay references, and are never followed.
  static std::optional<XrefChain> Read(const std::shared_ptr<WindowedFileSource>& file, qpdf_offset_t newest,
                                       QPDF& context);

  // Where object `id` starts, as the newest section that lists its number
  // says; nothing when that entry is free or of another generation.
  std::optional<qpdf_offset_t> Offset(QPDFObjGen id) const;

  // The newest trailer.
  QPDFObjectHandle Trailer() const { return trailer_; }

 private:
  struct Subsection {
    long long First = 0;
    long long Count = 0;
    qpdf_offset_t Entries = 0;  // where its first entry starts
  };
  using Section = std::vector<Subsection>;

  static bool ReadSection(WindowedFileSource& file, qpdf_offset_t at, Section& section, qpdf_offset_t& trailer,
                          long long& highest);

  std::shared_ptr<WindowedFileSource> file_;
  std::vector<Section> sections_;  // the newest first
  QPDFObjectHandle trailer_;
};

// The dictionary of object `id`, written at `offset` as
// "<number> <generation> obj << ... >> endobj" and parsed in `context` as
// above; nothing for a stream, another object or anything qpdf warns of.
std::optional<QPDFObjectHandle> ReadDictionaryObject(const std::shared_ptr<WindowedFileSource>& file,
                                                     qpdf_offset_t offset, QPDFObjGen id, QPDF& context);

}  // namespace zorv::pdf
