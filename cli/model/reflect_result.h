// A computed model curve with the measured data it was compared with, and the table
// and chi^2 made from them (the plot: cli/plots/reflect_plot.h).
#ifndef TESSAN_CLI_MODEL_REFLECT_RESULT_H
#define TESSAN_CLI_MODEL_REFLECT_RESULT_H

#include <optional>
#include <string>
#include <vector>

#include "formats/data_file.h"
#include "formats/named_column.h"
#include "formats/table_column.h"
#include "cli/model/reflect_functions.h"

namespace tessan::cli {

struct ReflectResult {
    const ReflectFunction* function = nullptr;
    std::string modelName;  // the model file, or the example's description
    std::vector<double> q;
    std::vector<NamedColumn> curves;     // one value per q each
    const MeasuredData* data = nullptr;  // null without --data; its q are the q above
    std::string dataName;
    bool smeared = false;
};

// Q, the curves, and with data R, then dR and the normalised residual (R - model) / dR
// where the data has uncertainties: borrowed from the result (which must outlive them),
// the residual computed row by row, so that writing the table copies no array.
std::vector<TableColumn> resultColumns(const ReflectResult& result);
// The same columns with their values.
std::vector<NamedColumn> resultTable(const ReflectResult& result);

// sum(((R - model) / dR)^2) / n; empty without data or without uncertainties.
std::optional<double> chiSquaredPerPoint(const ReflectResult& result);

}  // namespace tessan::cli

#endif
