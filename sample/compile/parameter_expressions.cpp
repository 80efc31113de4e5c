/*
 * Checks expressions once, sorts them by dependency, and then evaluates them at each model call.
 * compile() fills order_, and evaluate() runs one muParser parser per entry of it, using a parser
 * set taken from shelf_ or built by makeParsers(). Each parser is bound to addresses inside its
 * own set's values, so two calls cannot share a set at the same time. compile() must finish before
 * evaluate() starts, because it rewrites the names and the order without taking the lock.
 */
#include "sample/compile/parameter_expressions.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <muParser.h>

namespace tessan::sample {

namespace {

// Letters, digits, '_' and the '.' of "Fe.thickness".
constexpr const char* kNameCharacters =
    "0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// DefineVar stores the address and not the number, so `values` must outlive the parser and must
// not be reallocated while the parser is in use.
void prepare(mu::Parser* parser, const std::vector<std::string>& names, double* values) {
    parser->DefineNameChars(kNameCharacters);
    for (size_t i = 0; i < names.size(); ++i) parser->DefineVar(names[i], &values[i]);
}

std::string unknownName(const std::string& name, const std::vector<std::string>& names) {
    std::string known;
    for (size_t k = 0; k < names.size(); ++k) known += (k ? ", " : "") + names[k];
    return "unknown name '" + name + "'; the parameters are " + known;
}

}  // namespace

struct ParameterExpressions::ParserSet {
    std::vector<double> values;
    std::vector<std::unique_ptr<mu::Parser>> parsers;  // one per entry of order_
};

// A mutex cannot be moved; holding it through a pointer is what lets the defaulted moves below
// compile.
ParameterExpressions::ParameterExpressions() : shelfLock_(std::make_unique<std::mutex>()) {}
ParameterExpressions::~ParameterExpressions() = default;
ParameterExpressions::ParameterExpressions(ParameterExpressions&&) noexcept = default;
ParameterExpressions& ParameterExpressions::operator=(ParameterExpressions&&) noexcept = default;

bool ParameterExpressions::compile(const std::vector<std::string>& names,
                                   const std::vector<std::string>& expressions,
                                   std::string* error) {
    names_ = names;
    expressions_ = expressions;
    order_.clear();
    shelf_.clear();
    std::vector<double> scratch(names.size(), 1.0);
    std::map<size_t, std::vector<size_t>> reads;  // expression parameter -> parameters it reads
    std::map<std::string, size_t> indexOf;
    for (size_t i = 0; i < names.size(); ++i) indexOf[names[i]] = i;
    for (size_t i = 0; i < names.size(); ++i) {
        if (expressions[i].empty()) continue;
        mu::Parser parser;
        try {
            prepare(&parser, names, scratch.data());
            parser.SetExpr(expressions[i]);
            // GetUsedVar also lists names that were not defined, so the lookup below is what finds
            // an unknown name.
            for (const auto& used : parser.GetUsedVar()) {
                auto known = indexOf.find(used.first);
                if (known == indexOf.end()) {
                    *error = names[i] + ": \"" + expressions[i] + "\": " + unknownName(used.first, names);
                    return false;
                }
                reads[i].push_back(known->second);
            }
        } catch (const mu::Parser::exception_type& e) {
            std::string why = e.GetMsg();
            if (e.GetCode() == mu::ecUNASSIGNABLE_TOKEN) why = unknownName(e.GetToken(), names);
            *error = names[i] + ": \"" + expressions[i] + "\": " + why;
            return false;
        }
    }
    // Depth-first order; a parameter met again while its own reads are open closes a cycle.
    enum Mark { kNew, kOpen, kDone };
    std::vector<Mark> mark(names.size(), kNew);
    std::vector<size_t> path;
    std::string cycle;
    auto visit = [&](auto&& self, size_t i) -> bool {
        // A parameter without an expression reads nothing and needs no place in order_.
        if (mark[i] == kDone || expressions[i].empty()) return true;
        if (mark[i] == kOpen) {
            // The path may lead into the cycle from outside. If a reads b, b reads c and c reads
            // b, the path is a, b, c; start is 1 and the chain becomes "b -> c -> b", while the
            // message opens with a.
            size_t start = 0;
            while (path[start] != i) ++start;
            for (size_t k = start; k < path.size(); ++k) cycle += names[path[k]] + " -> ";
            cycle += names[i];
            return false;
        }
        mark[i] = kOpen;
        path.push_back(i);
        for (size_t j : reads[i])
            if (!self(self, j)) return false;
        path.pop_back();
        mark[i] = kDone;
        // Added only after everything it reads, which gives evaluate() its order.
        order_.push_back(i);
        return true;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        if (!visit(visit, i)) {
            *error = names[path.front()] + ": expressions refer to each other in a cycle: " + cycle;
            order_.clear();
            return false;
        }
    }
    return true;
}

std::unique_ptr<ParameterExpressions::ParserSet> ParameterExpressions::makeParsers() const {
    auto set = std::make_unique<ParserSet>();
    set->values.assign(names_.size(), 0.0);
    for (size_t i : order_) {
        auto parser = std::make_unique<mu::Parser>();
        // The values already have their final size here, so the bound addresses stay valid for the
        // life of the set.
        prepare(parser.get(), names_, set->values.data());
        parser->SetExpr(expressions_[i]);
        parser->Eval();  // parses now, so that the model calls only evaluate
        set->parsers.push_back(std::move(parser));
    }
    return set;
}

void ParameterExpressions::evaluate(double* values) const {
    if (order_.empty()) return;
    std::unique_ptr<ParserSet> set;
    {
        // The lock covers only taking a set and putting it back, so evaluations themselves run in
        // parallel.
        std::lock_guard<std::mutex> hold(*shelfLock_);
        if (!shelf_.empty()) {
            set = std::move(shelf_.back());
            shelf_.pop_back();
        }
    }
    if (!set) set = makeParsers();
    std::copy(values, values + names_.size(), set->values.begin());
    for (size_t k = 0; k < order_.size(); ++k) {
        double v;
        try {
            v = set->parsers[k]->Eval();
        } catch (const mu::Parser::exception_type&) {
            // A failed evaluation gives NaN instead of an exception in the middle of a model call.
            v = std::nan("");
        }
        // Written twice: the set's copy feeds later expressions that read this parameter, and the
        // other goes to the caller.
        set->values[order_[k]] = v;
        values[order_[k]] = v;
    }
    std::lock_guard<std::mutex> hold(*shelfLock_);
    shelf_.push_back(std::move(set));
}

}  // namespace tessan::sample
