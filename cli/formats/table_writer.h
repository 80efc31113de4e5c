// Result tables as plain text: a header line "# NAME<TAB>NAME..." and one row per
// point, numbers with enough digits to read back the same doubles.
#ifndef TESSAN_CLI_FORMATS_TABLE_WRITER_H
#define TESSAN_CLI_FORMATS_TABLE_WRITER_H

#include <string>
#include <vector>

#include "cli/formats/named_column.h"

namespace tessan::cli {

// Every column must have as many values as the first.
std::string formatTable(const std::vector<NamedColumn>& columns);

// Igor Text waves for a path ending in .itx (any letter case), else formatTable.
std::string formatTableFor(const std::vector<NamedColumn>& columns, const std::string& path);

}  // namespace tessan::cli

#endif
