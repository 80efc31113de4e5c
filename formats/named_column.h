// A column of a result table, or one wave of an Igor Text file.
#ifndef TESSAN_FORMATS_NAMED_COLUMN_H
#define TESSAN_FORMATS_NAMED_COLUMN_H

#include <string>
#include <vector>

namespace tessan::cli {

struct NamedColumn {
    std::string name;
    std::vector<double> values;
};

}  // namespace tessan::cli

#endif
