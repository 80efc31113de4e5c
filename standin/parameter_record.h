// The parameter record an external function receives: the declared parameters in
// reverse order, 8 bytes each (a wave handle or a double), then a pointer-sized slot
// the host fills with zero, then the double that receives the result.
#ifndef TESSAN_STANDIN_PARAMETER_RECORD_H
#define TESSAN_STANDIN_PARAMETER_RECORD_H

#include <cstdint>
#include <vector>

#include "standin/declarations.h"
#include "standin/standin_host.h"

namespace tessan::standin {

class ParameterRecord {
public:
    // Throws std::invalid_argument when the arguments do not match the declaration
    // in count or kind.
    ParameterRecord(const FunctionDeclaration& function, const std::vector<Arg>& args,
                    double initialResult);

    void* data() { return words_.data(); }
    double result() const;

private:
    std::vector<uint64_t> words_;
};

}  // namespace tessan::standin

#endif
