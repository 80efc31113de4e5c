// Parameters whose values are expressions of other parameters ("2 * Fe.thickness",
// "1 - water.fraction"), compiled once per sample and evaluated at every model call.
// Names may hold '.', as parameter names do. The parser keeps state while it evaluates,
// so each concurrent evaluation takes a parser set of its own from a shelf (one per
// thread that evaluates at once), made on first need and kept for the next call.
#ifndef TESSAN_SAMPLE_COMPILE_PARAMETER_EXPRESSIONS_H
#define TESSAN_SAMPLE_COMPILE_PARAMETER_EXPRESSIONS_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessan::sample {

class ParameterExpressions {
public:
    ParameterExpressions();
    ~ParameterExpressions();
    ParameterExpressions(ParameterExpressions&&) noexcept;
    ParameterExpressions& operator=(ParameterExpressions&&) noexcept;

    // `names` are all parameters; expressions[i] non-empty makes parameter i an expression
    // of the others. Refuses a syntax error, an unknown name (the known ones are listed)
    // and a cycle (named as a chain a -> b -> a). *error starts with the parameter's name.
    bool compile(const std::vector<std::string>& names, const std::vector<std::string>& expressions,
                 std::string* error);

    bool empty() const { return order_.empty(); }

    // Overwrites every expression parameter of `values` (one per name) with its value
    // computed from the others, in dependency order. Any thread, concurrently.
    void evaluate(double* values) const;

private:
    struct ParserSet;
    std::unique_ptr<ParserSet> makeParsers() const;

    std::vector<std::string> names_;
    std::vector<std::string> expressions_;
    std::vector<size_t> order_;  // expression parameters, each after those it reads
    mutable std::unique_ptr<std::mutex> shelfLock_;
    mutable std::vector<std::unique_ptr<ParserSet>> shelf_;
};

}  // namespace tessan::sample

#endif
