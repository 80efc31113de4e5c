// The column description in the header of an ORSO reflectivity text file (.ort). The
// header is YAML behind '# ', and its "columns:" list names the data columns in order:
//
//   # columns:
//   # - {name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}
//   # - {name: R, physical_quantity: reflectivity}
//   # - {error_of: R, error_type: uncertainty, value_is: sigma}
//   # - {error_of: Qz, error_type: resolution, value_is: sigma}
//
// Items may also be written in block style (one "key: value" per line).
#ifndef TESSAN_FORMATS_ORSO_COLUMNS_H
#define TESSAN_FORMATS_ORSO_COLUMNS_H

#include <string>
#include <vector>

namespace tessan::cli {

struct OrsoColumn {
    std::string name;     // "Qz", "R"; an error column is "s" + the column it belongs to
    std::string unit;     // as written, empty when not given
    std::string valueIs;  // an error column's "value_is" ("sigma" or "FWHM"), empty if absent
};

// The columns in file order. Fails with "SOURCE: why" when the header has no columns
// list or an item names neither a column nor the column it is the error of.
bool parseOrsoColumns(const std::string& text, const std::string& sourceName,
                      std::vector<OrsoColumn>* columns, std::string* error);

}  // namespace tessan::cli

#endif
