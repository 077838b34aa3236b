// The letterheads and copy overlays of a form: the three previews beside the
// letterhead fields, the file pickers and openers of those fields, rotating a
// letterhead, and the PDF options beside them (PDF/X or PDF/A, passwords).
#pragma once

#include <string>

#include "console/console_session.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {

// The local file a letterhead field names: quotes removed, %language%,
// %documentroot% and %programroot% filled in one after the other while the
// file is not found; "" when no file is found.
std::string LetterheadFile(const Process& rt, const std::string& fieldText);

// Brings the three preview panes up to date with Watermark1-Watermark3: a
// pane loads only when what it should show changed; a missing file or one
// that is no PDF shows a blank pane.
void RefreshPdfPreviews(ConsoleSession& session);

// The file fields with a picker: Watermark1-3, Copy1-3, the tasks' four
// file edits (TaskRTFTemplate1/2, TaskSelectQuery, TaskUpdateQuery) and the
// invoice template of the XML export (XMLEmailTemplate).
enum class FileField {
  Watermark1, Watermark2, Watermark3, Copy1, Copy2, Copy3,
  TaskRTFTemplate1, TaskRTFTemplate2, TaskSelectQuery, TaskUpdateQuery, XMLEmailTemplate
};
// A click on the field: its picker opens in the folder of the name it holds;
// the chosen file becomes its text (the invoice template's without double
// quotes, which the mail job strips before it looks for the file).
void PickLetterheadFile(ConsoleSession& session, FileField field);
// A double click: the named file opened with its program, when it exists.
void OpenLetterheadFile(ConsoleSession& session, FileField field);

// The rotation buttons.
enum class Rotation { Left, Right, UpsideDown };
// The name a rotation of `name` selects (the rotated file beside the
// unrotated one), and the turn that makes it (none when the name goes back
// to the unrotated file). `base` is the unrotated file.
struct RotatedName {
  std::string Base;
  std::string Target;
  pdf::Turn Turn = pdf::Turn::None;
};
RotatedName RotatedLetterheadName(const std::string& name, Rotation rotation);
// Rotates the letterhead of the active Paper tab: the rotated file is made
// once with pdftk and then selected.
void RotateLetterhead(ConsoleSession& session, Rotation rotation);

// pdfxx or pdfax checked: the other one is unchecked.
void PdfStandardChosen(ConsoleSession& session, bool pdfx);
// Leaving a password field of the mail page or the archive page: the pair
// of that page must differ.
void CheckPdfPasswords(ConsoleSession& session, bool archivePage);

}  // namespace zorv
