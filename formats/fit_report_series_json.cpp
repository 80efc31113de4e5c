// The series report, built around each curve's own JSON report so that a curve of a
// series reads as the same fit done alone.
#include <nlohmann/json.hpp>

#include <cmath>

#include "formats/series_report.h"

namespace tessan::cli {

namespace {

// JSON cannot express NaN or infinity, so both become null.
nlohmann::ordered_json numberOrNull(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Needs report.table set; report.joint may be null, and so may entries of report.fits.
std::string seriesReportJson(const SeriesReport& report) {
    const SeriesTable& table = *report.table;
    nlohmann::ordered_json series;
    series["value_name"] = table.valueName;
    series["value_unit"] = table.valueUnit;
    series["start"] = report.start;
    series["shared"] = table.shared;
    series["curves"] = table.rows.size();
    size_t fitted = 0, converged = 0;
    for (const SeriesRow& row : table.rows) {
        // The bool adds 0 or 1. A failed row counts as fitted even without values, because a fit
        // was tried; a row with neither values nor that status is left out of the count.
        fitted += SeriesTable::hasValues(row) || row.status == "failed";
        converged += row.status == "converged";
    }
    series["fitted"] = fitted;
    series["converged"] = converged;
    if (report.joint != nullptr) {
        const fit::Summary& s = *report.joint;
        nlohmann::ordered_json joint;
        joint["stopped"] = fit::stopReasonText(s.stop);
        joint["message"] = s.message;
        joint["points"] = s.points;
        joint["chi2_per_point"] = numberOrNull(s.chi2PerPoint());
        joint["evaluations"] = s.evaluations;
        joint["seconds"] = s.seconds;
        joint["iterations"] = s.iterations;
        series["joint"] = joint;
    }
    nlohmann::ordered_json curves = nlohmann::ordered_json::array();
    for (size_t c = 0; c < table.rows.size(); ++c) {
        const SeriesRow& row = table.rows[c];
        nlohmann::ordered_json entry;
        entry["file"] = row.file;
        entry["series_value"] = numberOrNull(row.seriesValue);
        entry["status"] = row.status;
        entry["message"] = row.message;
        // Fits go with rows by index. The list may be shorter than the table or hold null, and
        // such a row keeps just the four keys above.
        if (c < report.fits.size() && report.fits[c] != nullptr) {
            // The single-fit report is parsed back from its text, so a key added there turns up
            // here without a change. The result is kept in a named variable because items() refers
            // to it throughout the loop below.
            const nlohmann::ordered_json fit = nlohmann::ordered_json::parse(fitReportJson(*report.fits[c]));
            // Keys the row has already set win: both sides have "message", and the row's own is
            // the one kept.
            for (const auto& [key, value] : fit.items())
                if (!entry.contains(key)) entry[key] = value;
        }
        curves.push_back(std::move(entry));
    }
    nlohmann::ordered_json json;
    json["series"] = series;
    json["curves"] = curves;
    return json.dump(2) + "\n";
}

}  // namespace tessan::cli
