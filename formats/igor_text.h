// Igor Text files (.itx), the host's save-as-text format:
//
//   IGOR
//   WAVES/D  q  r
//   BEGIN
//     0.01  0.98
//     0.02  0.51
//   END
//   X SetScale d 0,0,"", q
//
// A WAVES line names the waves of the block that follows, one column each, between
// BEGIN and END; a file may hold several blocks. X lines are host commands and are
// skipped when reading.
#ifndef TESSAN_FORMATS_IGOR_TEXT_H
#define TESSAN_FORMATS_IGOR_TEXT_H

#include <ostream>
#include <string>
#include <vector>

#include "formats/named_column.h"
#include "formats/table_column.h"

namespace tessan::cli {

// The waves of every block, in file order. Refuses text and complex waves and
// multi-dimensional blocks; errors read "SOURCE:LINE: why".
bool parseIgorText(const std::string& text, const std::string& sourceName,
                   std::vector<NamedColumn>* waves, std::string* error);

// Double-precision waves, one block when all have the same length, else one block each.
// Names that are not plain host names are quoted.
std::string formatIgorText(const std::vector<NamedColumn>& waves);
// Waves of `rows` values each as one block, streamed through a fixed buffer.
void writeIgorText(const std::vector<TableColumn>& waves, size_t rows, std::ostream& out);

}  // namespace tessan::cli

#endif
