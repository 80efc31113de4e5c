/*
 * Wraps existing vectors as columns that read their values on demand, without copying them.
 */
#include "formats/table_column.h"

namespace tessan::cli {

TableColumn borrowedColumn(const std::string& name, const std::vector<double>& values) {
    // The lambda keeps this pointer, so a vector that reallocates leaves the column dangling.
    const double* data = values.data();
    return {name, [data](size_t row) { return data[row]; }};
}

std::vector<TableColumn> borrowedColumns(const std::vector<NamedColumn>& columns) {
    std::vector<TableColumn> borrowed;
    for (const NamedColumn& column : columns)
        borrowed.push_back(borrowedColumn(column.name, column.values));
    return borrowed;
}

}  // namespace tessan::cli
