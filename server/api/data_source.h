// Measured data as the page names it: a file under the workbench's folder ({"path"}), or
// the contents of a file dropped on the page ({"name", "text"}), read by the same readers
// as `reflect --data` (plain columns, ORSO, Igor Text; the name's extension chooses as it
// does for a file).
#ifndef TESSAN_SERVER_API_DATA_SOURCE_H
#define TESSAN_SERVER_API_DATA_SOURCE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/data_file.h"
#include "server/access/root_folder.h"

namespace tessan::server {

struct DataSource {
    std::string name;      // as the page shows it and messages name it
    std::string path;      // the file read; empty for dropped text
    std::string text;      // dropped text
    cli::MeasuredData data;
    std::vector<std::string> warnings;
};

// Reads the source `request` names; false with the reader's message.
bool readDataSource(const nlohmann::json& request, const RootFolder& root, DataSource* source,
                    std::string* error);

// The points as the page plots them: q, r, dr, dq (1/Å, FWHM; empty lists where none).
nlohmann::json dataJson(const DataSource& source);

}  // namespace tessan::server

#endif
