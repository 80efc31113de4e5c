/*
 * Reads measured points from text columns whose meaning the caller names. readColumnData loads the
 * file; parseColumnData checks all values first, then turns counts into rates and angles into q
 * row by row, and finally merges several scans into one ascending curve. The result is built in a
 * local object and moved to *data at the end, so a failure leaves *data as it was.
 * skippedAngleWarning words a message from the counters kept while parsing.
 */
#include "formats/column_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formats/number_rows.h"
#include "formats/raw_columns.h"
#include "formats/text_file.h"
#include "formats/number_text.h"
#include "fit/problem/instrument.h"

namespace tessan::cli {

namespace {

// One row's values by column; NaN where the list does not name it.
struct Row {
    int line = 0;
    // Indexed by the numeric value of a DataColumn, so the size must exceed the largest one
    // stored.
    double at[12];
    double get(DataColumn c) const { return at[static_cast<int>(c)]; }
};

// A value outside its range, or empty.
std::string valueProblem(DataColumn column, double value) {
    // The text returned goes between the column's name and the value in the error message; an
    // empty one accepts the value. This test has to come first: NaN < 0 is false, so a NaN count
    // would pass the switch.
    if (!std::isfinite(value)) return "must be a finite number, not ";
    switch (column) {
        case DataColumn::Counts:
        case DataColumn::DR:
        case DataColumn::DQ:
        case DataColumn::DTheta:
            return value < 0 ? "must not be negative, not " : "";
        case DataColumn::Time:
            return value > 0 ? "" : "must be positive, not ";
        case DataColumn::Attenuation:
            return value >= 1 ? "" : "is the factor by which the beam was reduced, 1 or more, not ";
        case DataColumn::TwoTheta:
            // Only the upper end is an error. Angles of zero or below pass here and are skipped
            // and counted later.
            return value > 180 ? "lies beyond 180°: " : "";
        case DataColumn::Theta:
            return value > 90 ? "lies beyond 90°: " : "";
        default:
            return "";
    }
}

}  // namespace

bool parseColumnData(const std::string& text, const std::string& sourceName,
                     const std::vector<DataColumn>& columns, double wavelength, MeasuredData* data,
                     std::string* error) {
    std::vector<NumberRow> numbers;
    if (!parseNumberRows(text, sourceName, &numbers, error)) return false;
    if (numbers.empty()) {
        *error = sourceName + ": no data points";
        return false;
    }
    // Must come before the loop below, which reads each row's values by position in the column
    // list.
    if (!checkWidth(numbers, columns.size(), sourceName, "the column list names", error)) return false;
    std::vector<Row> rows;
    for (const NumberRow& number : numbers) {
        Row row;
        row.line = number.line;
        std::fill(std::begin(row.at), std::end(row.at), NAN);
        for (size_t c = 0; c < columns.size(); ++c) {
            // The value of a skipped column is neither checked nor stored.
            if (columns[c] == DataColumn::Skip) continue;
            const double value = number.values[c];
            if (std::string why = valueProblem(columns[c], value); !why.empty()) {
                *error = sourceName + ":" + std::to_string(row.line) + ": " + std::string(columnName(columns[c])) +
                         " " + why + formatNumber(value);
                return false;
            }
            row.at[static_cast<int>(columns[c])] = value;
        }
        rows.push_back(row);
    }
    const bool angles = holdsAngles(columns);
    const bool counts = holds(columns, DataColumn::Counts);
    const bool scanColumn = holds(columns, DataColumn::Scan);
    // The quantity that orders the points: theta for both kinds of angle column, otherwise q.
    // 2theta takes precedence if theta is named too.
    const auto abscissa = [&](const Row& row) {
        if (holds(columns, DataColumn::TwoTheta)) return row.get(DataColumn::TwoTheta) / 2;
        return angles ? row.get(DataColumn::Theta) : row.get(DataColumn::Q);
    };
    const char* axis = holds(columns, DataColumn::TwoTheta) ? "2theta" : angles ? "theta" : "q";
    // Turns the abscissa back into the file's own column for messages: a 2theta of 1.2 is handled
    // as 0.6 but reported as 1.2.
    const double axisFactor = holds(columns, DataColumn::TwoTheta) ? 2.0 : 1.0;

    MeasuredData parsed;
    parsed.format = DataFormat::PlainColumns;
    parsed.scans = 1;
    std::vector<double> order;  // the abscissa of each kept point, for the merge
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double x = abscissa(row);
        if (i > 0) {
            // The row before in the file, even if that one is skipped or left out below, so
            // dropped rows still count for the order.
            const Row& before = rows[i - 1];
            const double previous = abscissa(before);
            // Without a scan column a falling abscissa starts a new scan: 0.1, 0.2, 0.3, 0.1, 0.2
            // makes two. A repeated value is an error, and with a scan column so is a fall within
            // one scan number.
            const bool newScan = scanColumn ? row.get(DataColumn::Scan) != before.get(DataColumn::Scan)
                                            : x < previous;
            if (newScan) {
                ++parsed.scans;
            } else if (!(x > previous)) {
                *error = sourceName + ":" + std::to_string(row.line) + ": " + axis + " " +
                         formatNumber(x * axisFactor) + " does not increase within its scan (line " +
                         std::to_string(before.line) + " has " + formatNumber(previous * axisFactor) + ")";
                return false;
            }
        }
        // Applies to angles only; a q column is taken as it is. It comes before the test for a
        // zero dr, so a row with both is counted once, as a skipped angle.
        if (angles && !(x > 0)) {
            if (parsed.skippedAngles++ == 0) parsed.firstSkippedAngle = "line " + std::to_string(row.line);
            continue;
        }
        double r = 0, dr = NAN;
        const bool hasDr = holds(columns, DataColumn::DR);
        if (counts) {
            const double n = row.get(DataColumn::Counts);
            const double time = holds(columns, DataColumn::Time) ? row.get(DataColumn::Time) : 1.0;
            const double attenuation =
                holds(columns, DataColumn::Attenuation) ? row.get(DataColumn::Attenuation) : 1.0;
            // Without a dr column the error is the square root of the counts, and at least 1, so a
            // point with no counts still has an error above zero.
            const double sigma = hasDr ? row.get(DataColumn::DR) : std::sqrt(std::max(n, 1.0));
            // A given dr is the error of the counts here and scales with them. 400 counts in 10 s
            // at attenuation 5 give r = 200 and, without a dr column, dr = 20 x 5 / 10 = 10.
            r = n * attenuation / time;
            dr = sigma * attenuation / time;
        } else {
            r = row.get(DataColumn::R);
            if (hasDr) dr = row.get(DataColumn::DR);
        }
        // Looks at the column itself; negative values were already rejected, so zero is the only
        // case left to drop.
        if (hasDr && row.get(DataColumn::DR) == 0) {
            if (parsed.leftOut++ == 0) parsed.firstLeftOut = "line " + std::to_string(row.line);
            continue;
        }
        parsed.lines.push_back(row.line);
        parsed.r.push_back(r);
        // dr is NaN only if the file has neither counts nor a dr column, which is the same for all
        // rows. So parsed.dr is either empty or as long as parsed.r.
        if (!std::isnan(dr)) parsed.dr.push_back(dr);
        if (angles) {
            parsed.theta.push_back(x);
            parsed.q.push_back(fit::qOfTheta(x, wavelength));
            if (holds(columns, DataColumn::DTheta)) parsed.dtheta.push_back(row.get(DataColumn::DTheta));
        } else {
            parsed.q.push_back(x);
            if (holds(columns, DataColumn::DQ)) parsed.dq.push_back(row.get(DataColumn::DQ));
        }
        order.push_back(x);
    }
    if (parsed.q.empty()) {
        *error = sourceName + ": no data points: " +
                 (parsed.skippedAngles > 0 ? "every angle is 0 or below" : "every dr is 0");
        return false;
    }
    // A single scan is already strictly ascending, as the loop above made sure.
    if (parsed.scans > 1) {
        // One curve in order of angle; equal angles keep the file's order.
        std::vector<size_t> index(order.size());
        std::iota(index.begin(), index.end(), size_t{0});
        std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) { return order[a] < order[b]; });
        // All the columns go through the same index so that their entries stay matched; a further
        // column with one value per point would have to join this list. Columns absent from the
        // file are empty and are passed over.
        for (std::vector<double>* column : {&parsed.q, &parsed.r, &parsed.dr, &parsed.dq, &parsed.theta, &parsed.dtheta}) {
            if (column->empty()) continue;
            std::vector<double> sorted;
            for (size_t k : index) sorted.push_back((*column)[k]);
            *column = std::move(sorted);
        }
        std::vector<int> lines;
        // The line numbers follow the points, so a merged point can still be traced to its place
        // in the file.
        for (size_t k : index) lines.push_back(parsed.lines[k]);
        parsed.lines = std::move(lines);
    }
    *data = std::move(parsed);
    return true;
}

// The path also serves as the source name at the head of the error messages.
bool readColumnData(const std::string& path, const std::vector<DataColumn>& columns, double wavelength,
                    MeasuredData* data, std::string* error) {
    std::string text;
    if (!readTextFile(path, &text, error)) return false;
    return parseColumnData(text, path, columns, wavelength, data, error);
}

// Gives an empty string if no angle was skipped. The total adds up kept, left-out and skipped
// points, which is the number of rows read: 47 kept, 1 left out and 2 skipped read as 2 of 50.
std::string skippedAngleWarning(const MeasuredData& data, const std::string& sourceName) {
    if (data.skippedAngles == 0) return "";
    const bool one = data.skippedAngles == 1;
    return sourceName + ": " + std::to_string(data.skippedAngles) + " of " +
           std::to_string(data.q.size() + data.leftOut + data.skippedAngles) + " points " +
           (one ? "lies" : "lie") + " at θ <= 0 and " + (one ? "is skipped (at " : "are skipped (the first at ") +
           data.firstSkippedAngle + ")";
}

}  // namespace tessan::cli
