// Fuzz target of the command table reader: both file forms as a job process
// loads them, and the text form's line reader.
#include <cstddef>
#include <cstdint>

#include "core/tables/command_table.h"
#include "table_fuzz.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"translate.txt", "tEP\t255\t0\t0\tEmail and print\t10\t20\t300\t40\t01\t0\t0\t0\r\n"
                        "X\t1\t2\t3\t\t\t\t\t\t\t4\t5\t6\r\nbad\tred\r\n\t1\t1\t1\r\n"},
      {"translate.xml", "x<Configuration><item><id>1</id><Form>01</Form><Field>EP</Field><Red>255</Red>"
                        "<Green>0</Green><Blue>0</Blue><Left>1</Left><Top>2</Top><Right>3</Right><Bottom>4</Bottom>"
                        "<TranslatesTo>&#233;</TranslatesTo><RedTo>1</RedTo><GreenTo>2</GreenTo><BlueTo>x</BlueTo>"
                        "</item></Configuration>"},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rt = zorv::fuzz::RuntimeWithTableFile(data, size, [](const zorv::Runtime& r, bool xml) {
    return zorv::CommandFile(r, xml);
  });
  zorv::LoadCommands(*rt, rt->job);

  zorv::fuzz::ForEachLine(data, size, [](const std::string& line) {
    zorv::CommandRow row;
    if (zorv::ParseCommandTableLine(line, row).failed()) return;
    const std::string once = zorv::CommandTableLine(row);
    zorv::fuzz::Check(!zorv::ParseCommandTableLine(once, row).failed() && zorv::CommandTableLine(row) == once,
                      "a command row changes when saved again");
  });
  return 0;
}
