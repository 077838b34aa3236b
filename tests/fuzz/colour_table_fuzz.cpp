// Fuzz target of the colour table reader: both file forms as a job process
// loads a form definition (and compiles its variables), and the text form's
// line reader.
#include <cstddef>
#include <cstdint>

#include "core/tables/colour_table.h"
#include "core/tables/form_definitions.h"
#include "table_fuzz.h"

// Runs arbitrary bytes through the colour table code in two ways. The input is first stored as a
// table file of form 01 and loaded as a whole definition; then each of its lines is parsed,
// compiled and written out again, directly and by way of an XML item. The seeds give one start
// input for each file form.
zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"colours01.txt", "tInvoice number$n\t1\t1\t1\tTRUE\tFALSE\t10\t20\t300\t40\t0000\r\n"
                        "Total:bar:\t2\t2\t2\tFALSE\tFALSE\t\t\t\t\t\r\nName$p002005$g\t3\t3\t3\r\nbad\tred\tx\r\n"},
      {"colours01.xml", "x<Configuration><item><id>1</id><Name>Invoice$d</Name><Red>1</Red><Green>2</Green>"
                        "<Blue>3</Blue><Left>1</Left><Top>2</Top><Right>3</Right><Bottom>4</Bottom><XML>True</XML>"
                        "<XMLHeader>maybe</XMLHeader><DefaultValue>&lt;none&gt;</DefaultValue><RecID>7</RecID>"
                        "</item></Configuration>"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rt = zorv::fuzz::RuntimeWithTableFile(data, size, [](const zorv::Runtime& r, bool xml) {
    return zorv::ColoursFile(r, "01", xml);
  });
  zorv::LoadFormDefinition(*rt, rt->job, "01");

  zorv::fuzz::ForEachLine(data, size, [](const std::string& line) {
    std::string error;
    const zorv::ColorRow row = zorv::ParseColourTableLine(line, error);
    zorv::CompileColorRow(row);
    // The first writing may tidy up what was read, so the raw line is no measure. It is compared
    // with a second writing: from here on a row must not change.
    const std::string once = zorv::ColourTableLine(row);
    zorv::fuzz::Check(zorv::ColourTableLine(zorv::ParseColourTableLine(once, error)) == once,
                      "a colour row changes when saved again");
    std::string itemError;
    zorv::fuzz::Check(zorv::ColourTableLine(zorv::ColorRowFromItem(zorv::ColorRowItem(row), itemError)) == once,
                      "a colour row changes through its XML item");
  });
  return 0;
}
