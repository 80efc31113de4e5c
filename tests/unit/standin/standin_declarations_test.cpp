#include <gtest/gtest.h>

#include <string>

#include "standin/declarations.h"

namespace {

using tessan::standin::Declarations;
using tessan::standin::ParamKind;

TEST(StandinDeclarations, ReadsFunctionsInTableOrderAndMessageTexts) {
    // The text mixes a CRLF ending, an empty line and an indented comment, none of which may
    // disturb parsing. A # inside a message belongs to its text, so only a line that starts with #
    // (after blanks) is a comment here.
    const std::string text =
        "# comment line\r\n"
        "\n"
        "function 0 Point number threadsafe coefWave:wave x:number\n"
        "   # indented comment\n"
        "function 1 Whole number mainthread coefWave:wave yWave:wave xWave:wave\n"
        "message 10004 Bad length # not a comment here\n";
    Declarations parsed;
    std::string error;
    ASSERT_TRUE(tessan::standin::parseDeclarations(text, &parsed, &error)) << error;

    // The sizes are asserted, not just expected, because the lines below index into the vectors.
    ASSERT_EQ(parsed.functions.size(), 2u);
    const auto& point = parsed.functions[0];
    EXPECT_EQ(point.name, "Point");
    EXPECT_TRUE(point.threadSafe);
    ASSERT_EQ(point.parameters.size(), 2u);
    EXPECT_EQ(point.parameters[0].name, "coefWave");
    EXPECT_EQ(point.parameters[0].kind, ParamKind::Wave);
    EXPECT_EQ(point.parameters[1].kind, ParamKind::Number);
    EXPECT_FALSE(parsed.functions[1].threadSafe);
    EXPECT_EQ(parsed.functions[1].parameters.size(), 3u);
    EXPECT_EQ(parsed.indexOf("Whole"), 1);
    EXPECT_EQ(parsed.indexOf("Missing"), -1);
    EXPECT_EQ(parsed.messageFor(10004), "Bad length # not a comment here");
}

TEST(StandinDeclarations, ReportsTheLineOfEachMistake) {
    const std::string good = "function 0 F number threadsafe w:wave\n";
    struct Case {
        std::string text;
        std::string expected;  // start of the error
    };
    const Case cases[] = {
        {good + "\nfunktion 1 G number threadsafe\n", "line 3: unknown keyword 'funktion'"},
        {good + "function 2 G number threadsafe\n", "line 2: function index '2' out of order"},
        {"function x F number threadsafe\n", "line 1: function index 'x'"},
        {good + "function 1 F number threadsafe\n", "line 2: function 'F' declared twice"},
        {"function 0 F string threadsafe\n", "line 1: unsupported return kind 'string'"},
        {"function 0 F number sometimes\n", "line 1: thread mode must be"},
        {"function 0 F number threadsafe w:array\n", "line 1: parameter 'w:array'"},
        {"function 0 F number threadsafe :wave\n", "line 1: parameter ':wave'"},
        {"function 0 F number\n", "line 1: a function needs"},
        {"message\n", "line 1: a message needs a numeric code"},
        {"message 12x text\n", "line 1: a message needs a numeric code"},
        {"message 5\n", "line 1: message 5 has no text"},
        {"message 5 one\nmessage 5 two\n", "line 2: message 5 declared twice"},
    };
    for (const Case& c : cases) {
        Declarations parsed;
        std::string error;
        EXPECT_FALSE(tessan::standin::parseDeclarations(c.text, &parsed, &error)) << c.text;
        // Only the start is compared, so the rest of an error may be reworded without touching
        // this table.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.text << "\ngot: " << error;
    }
}

TEST(StandinDeclarations, MessageTextsFallBackToTheHostsOwn) {
    Declarations declarations;
    declarations.messages[1] = "The plug-in's own out-of-memory text.";
    EXPECT_EQ(declarations.messageFor(1), "The plug-in's own out-of-memory text.");
    // With its own text gone, code 1 gets the host's standard wording. A code known to neither,
    // such as 4242, gets a generic text instead of an empty string.
    declarations.messages.clear();
    EXPECT_EQ(declarations.messageFor(1), "Out of memory.");
    EXPECT_EQ(declarations.messageFor(163), "This plug-in needs host version 7.00 or later.");
    EXPECT_EQ(declarations.messageFor(978),
              "This function cannot be called from a thread other than the main thread on this "
              "host version.");
    EXPECT_EQ(declarations.messageFor(4242), "Unknown error.");
}

TEST(StandinDeclarations, FileErrorsNameTheFile) {
    Declarations parsed;
    std::string error;
    EXPECT_FALSE(tessan::standin::readDeclarationsFile("/nonexistent/dir/x.xopres", &parsed, &error));
    // rfind with position 0 can match only at the very start, so this is a prefix test; the
    // system's reason after the colon is left open.
    EXPECT_EQ(error.rfind("cannot read '/nonexistent/dir/x.xopres': ", 0), 0u) << error;
}

}  // namespace
