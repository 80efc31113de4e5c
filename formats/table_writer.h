// Result tables as plain text: a header line "# NAME<TAB>NAME..." and one row per
// point, numbers with enough digits to read back the same doubles. The writers stream:
// the text passes through a fixed buffer whatever the number of rows.
#ifndef TESSAN_FORMATS_TABLE_WRITER_H
#define TESSAN_FORMATS_TABLE_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "formats/named_column.h"
#include "formats/table_column.h"

namespace tessan::cli {

// `rows` rows of every column.
void writeTable(const std::vector<TableColumn>& columns, size_t rows, std::ostream& out);

// Igor Text waves for a path ending in .itx (any letter case), else writeTable.
void writeTableFor(const std::vector<TableColumn>& columns, size_t rows, const std::string& path,
                   std::ostream& out);

// The same as text. Every column must have as many values as the first.
std::string formatTable(const std::vector<NamedColumn>& columns);
std::string formatTableFor(const std::vector<NamedColumn>& columns, const std::string& path);

}  // namespace tessan::cli

#endif
