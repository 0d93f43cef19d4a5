// command_line_split_test.cpp - command lines split into arguments: the
// quoting examples the first platform documents for its C runtime, and what
// stays literal because no shell is involved.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/platform/command_line_split.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
    SplitCommand command;
    int32_t n = SplitCommandLine(line.data(), static_cast<uint32_t>(line.size()), &command);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(command.argv[i]);
    EXPECT_EQ(command.argv[n], nullptr);
    return out;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> arguments;  // after the program name "p"
};

TEST(CommandLineSplit, ArgumentsFollowTheDocumentedQuotingRules) {
    const SplitCase cases[] = {
        // The platform's documented examples.
        {R"(p "abc" d e)", {"abc", "d", "e"}},
        {R"(p a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {R"(ab" c d)"}},
        // Blanks, tabs and empty arguments.
        {"p   one\t\ttwo  ", {"one", "two"}},
        {R"(p "" "x" "")", {"", "x", ""}},
        {R"(p "two words")", {"two words"}},
        {R"(p "unclosed quote)", {"unclosed quote"}},
        {R"(p trailing\)", {R"(trailing\)"}},
        {R"(p "in ""quotes"" here")", {R"(in "quotes" here)"}},
        // What a shell would act on stays literal.
        {R"=(p "a;b" "$(touch x)" `id` * |)=", {"a;b", "$(touch x)", "`id`", "*", "|"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> expected{"p"};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(Split(c.line), expected) << c.line;
    }
}

TEST(CommandLineSplit, TheProgramNameKeepsItsBackslashesAndDropsItsQuotes) {
    const SplitCase cases[] = {
        {R"("C:\Program Files\app.exe" x)", {R"(C:\Program Files\app.exe)", "x"}},
        {R"(dir\tool "y")", {R"(dir\tool)", "y"}},
        {R"("a b"c\" d)", {R"(a bc\ d)"}},  // a quote after a backslash still opens quotes
    };
    for (const SplitCase& c : cases) EXPECT_EQ(Split(c.line), c.arguments) << c.line;
}

TEST(CommandLineSplit, AnEmptyOrBlankLineHasNoProgram) {
    EXPECT_TRUE(Split("").empty());
    EXPECT_TRUE(Split(" \t ").empty());
    EXPECT_EQ(Split(std::string("p a\0b", 5)), (std::vector<std::string>{"p", "a"}));  // ends at a zero byte
}

}  // namespace
