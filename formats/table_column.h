// A column of a table as its writers read it: a name and the value of each row, asked
// for in row order. The values are not copied, so that a table of millions of rows is
// written from the arrays that hold them (or computed per row, as a residual is) while
// only a fixed buffer of text exists at a time.
#ifndef TESSAN_FORMATS_TABLE_COLUMN_H
#define TESSAN_FORMATS_TABLE_COLUMN_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "formats/named_column.h"

namespace tessan::cli {

struct TableColumn {
    std::string name;
    std::function<double(size_t row)> value;
};

// The values of `values`, borrowed: the vector must outlive the column.
TableColumn borrowedColumn(const std::string& name, const std::vector<double>& values);

// Every column borrowed from `columns`.
std::vector<TableColumn> borrowedColumns(const std::vector<NamedColumn>& columns);

}  // namespace tessan::cli

#endif
