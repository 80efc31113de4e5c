/*
 * Lists the names the built module defines in its dynamic symbol table by running nm on it, and
 * requires XOPMain to be the one name there, so a further symbol that becomes visible fails the
 * test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Names of the symbols a module defines in its dynamic symbol table.
std::vector<std::string> definedDynamicSymbols(const std::string& module) {
    std::vector<std::string> names;
    std::string command = "nm -D --defined-only '" + module + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return names;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // "<address> <type> <name>"
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.push_back(name);
    }
    // Waits for the command and takes its exit status, so a failing nm is reported too.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

TEST(ModuleExports, OnlyXOPMainIsExported) {
    EXPECT_EQ(definedDynamicSymbols(TESSAN_MODULE_PATH), std::vector<std::string>{"XOPMain"});
}

}  // namespace
