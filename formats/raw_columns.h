// The columns of measured data as a reader finds them in a file, before the values are
// checked and converted to 1/Angstrom: shared by the readers of each format.
#ifndef TESSAN_FORMATS_RAW_COLUMNS_H
#define TESSAN_FORMATS_RAW_COLUMNS_H

#include <string>
#include <vector>

#include "formats/data_file.h"
#include "formats/number_rows.h"

namespace tessan::cli {

enum Column { kQ, kR, kDR, kDQ, kColumns };
inline const char* const kColumnNames[kColumns] = {"Q", "R", "dR", "dQ"};

// Q, R, dR and dQ as the file holds them; a column the file lacks is empty.
struct RawColumns {
    std::vector<double> columns[kColumns];
    std::vector<int> lines;  // the source line of each row; 0 where the format has none
    ResolutionKind resolution = ResolutionKind::Fwhm;
    double qScale = 1.0;   // to 1/Angstrom
    double dqScale = 1.0;  // to 1/Angstrom
};

// Every row `width` numbers long; else "SOURCE:LINE: N columns, but WIDTHSOURCE WIDTH".
bool checkWidth(const std::vector<NumberRow>& rows, size_t width, const std::string& sourceName,
                const std::string& widthSource, std::string* error);
// Column `from` of every row into column `to`.
void takeColumn(const std::vector<NumberRow>& rows, size_t from, Column to, RawColumns* raw);
void takeLines(const std::vector<NumberRow>& rows, RawColumns* raw);

// The readers of the three formats; errors name SOURCE and the line.
bool readPlainColumns(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error);
bool readOrsoData(const std::string& text, const std::string& sourceName, RawColumns* raw,
                  std::string* error);
bool readIgorTextData(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error);

}  // namespace tessan::cli

#endif
