// What a user sees on a terminal, where both streams meet: standard error
// unbuffered, standard output line-buffered, every line end shown as CR LF.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "tool.h"

namespace {

const char* const fixture = "driver\tSQLite3\t\n"
                            "driver\tPostgreSQL Unicode\t\n"
                            "user\tnotes\tSQLite3\n"
                            "system\tbooks\tPostgreSQL Unicode\n"
                            "system\tledger\tsqlite3\n";

// The text a terminal shows for these bytes, a line per row with trailing
// blanks dropped. Wine's console draws through escape sequences (the cursor
// hidden and shown around each character, a blank run as erase and move),
// so its screen is compared this way; a sequence the terminal here does not
// know stays in the text and fails the comparison.
std::string render(const std::string& bytes) {
    std::vector<std::string> rows(1);
    size_t row = 0, column = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string& line = rows[row];
        if (bytes.compare(i, 6, "\x1b[?25l") == 0 || bytes.compare(i, 6, "\x1b[?25h") == 0) {
            i += 5;
            continue;
        }
        if (bytes.compare(i, 2, "\x1b[") == 0) {
            size_t end = bytes.find_first_not_of("0123456789", i + 2);
            char command = end < bytes.size() ? bytes[end] : '\0';
            if (command == 'K' || command == 'C') {
                if (command == 'K' && line.size() > column)
                    line.resize(column);
                if (command == 'C')
                    column += strtoul(bytes.c_str() + i + 2, nullptr, 10);
                i = end;
                continue;
            }
        }
        char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == rows.size())
                rows.emplace_back();
        } else if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else {
            if (line.size() <= column)
                line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    std::string shown;
    for (std::string& line : rows) {
        line.erase(line.find_last_not_of(' ') + 1);
        shown += line + "\n";
    }
    return shown;
}

struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    std::string shown; // after the title notice
    int status;
};

const TerminalCase cases[] = {
    {"NoArguments", {}, "notes\tSQLite3\nbooks\tPostgreSQL Unicode\nledger\tsqlite3\n", 0},
    {"BadArgument", {"-x"}, "Bad argument -x. Ignored.\n", 128},
    {"BadThenHelp", {"-x", "-h"}, std::string("Bad argument -x. Ignored.\n") + usageText, 0},
    {"HelpThenBad", {"-h", "-x"}, usageText, 0},
    {"TwoBad", {"-x", "-y"}, "Bad argument -x. Ignored.\nBad argument -y. Ignored.\n", 128},
    {"BriefSystem", {"-s", "-b"}, "books\nledger\n", 0},
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, ShowsTheTitleFirst) {
    const TerminalCase& c = GetParam();
    RunOptions options;
    options.terminal = true;
    ToolRun run = runWithFake(fixture, c.args, options);
    // The terminal shows each line feed as CR LF.
    std::string expected = withCarriageReturns(titleNotice() + lineEnds(c.shown));
    if (!target().windows) {
        EXPECT_EQ(run.process.out, expected);
    }
    EXPECT_EQ(render(run.process.out), render(expected));
    EXPECT_EQ(run.process.exitCode, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Terminal, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
