/*
 * Turns a request's data object into parsed points and the name shown for them. readDataSource
 * takes either a file under the root or text sent along, and both routes fill the same data field,
 * so dataJson need not know which it was. Reading stops at the first failure.
 */
#include "server/api/data_source.h"

#include <filesystem>

namespace tessan::server {

using nlohmann::json;

bool readDataSource(const json& request, const RootFolder& root, DataSource* source, std::string* error) {
    if (!request.is_object()) {
        *error = "data must be {\"path\": FILE} or {\"name\": NAME, \"text\": CONTENTS}";
        return false;
    }
    // A path wins when text is present too.
    if (request.contains("path")) {
        if (!request["path"].is_string()) {
            *error = "data path must be text";
            return false;
        }
        source->name = request["path"].get<std::string>();
        if (!root.resolve(source->name, &source->path, error)) return false;
        // resolve accepts names that do not exist yet, so existence is checked here; a folder
        // fails as well.
        if (!std::filesystem::is_regular_file(source->path)) {
            *error = source->name + ": no such file";
            return false;
        }
        if (!cli::readDataFile(source->path, std::nullopt, &source->data, error)) return false;
    } else if (request.contains("text") && request["text"].is_string()) {
        // Only the file name of a dropped file counts: it chooses the format, nothing more.
        source->name = std::filesystem::path(request.value("name", std::string("dropped.dat"))).filename().string();
        // A name ending in a slash has an empty file name and falls back to dropped.dat, as "."
        // and ".." do.
        if (source->name.empty() || source->name == "." || source->name == "..") source->name = "dropped.dat";
        source->text = request["text"].get<std::string>();
        const cli::DataFormat format = cli::detectDataFormat(source->name, source->text);
        if (!cli::parseDataText(source->text, source->name, format, std::nullopt, &source->data, error))
            return false;
    } else {
        *error = "data must be {\"path\": FILE} or {\"name\": NAME, \"text\": CONTENTS}";
        return false;
    }
    // A warning is kept for the caller; the read still succeeds.
    if (std::string warning = cli::leftOutWarning(source->data, source->name); !warning.empty())
        source->warnings.push_back(warning);
    return true;
}

json dataJson(const DataSource& source) {
    return {{"name", source.name}, {"q", source.data.q}, {"r", source.data.r},
            {"dr", source.data.dr}, {"dq", source.data.dq}};
}

}  // namespace tessan::server
