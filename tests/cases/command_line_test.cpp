// The command line, run as a process against the fake driver manager.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

// Two installed drivers; one user data source is orphaned.
const char* const fixture = "driver\tSQLite3\tDriver=libsqlite3odbc.so\n"
                            "driver\tPostgreSQL Unicode\tDriver=psqlodbcw.so\n"
                            "user\tnotes\tSQLite3\n"
                            "user\tstale\tGone Driver\n"
                            "system\tbooks\tPOSTGRESQL unicode\n"
                            "system\tledger\tSQLite3\n";

const char* const listAll = "notes\tSQLite3\nbooks\tPOSTGRESQL unicode\nledger\tSQLite3\n";
const char* const listAllBrief = "notes\nbooks\nledger\n";
const char* const listUser = "notes\tSQLite3\n";
const char* const listSystem = "books\tPOSTGRESQL unicode\nledger\tSQLite3\n";
const char* const listSystemBrief = "books\nledger\n";

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err; // after the title notice
    int status;
    bool listed; // whether the driver manager was asked at all
};

const CommandLineCase cases[] = {
    {"NoArguments", {}, listAll, "", 0, true},
    {"Brief", {"-b"}, listAllBrief, "", 0, true},
    {"OnlySecondCharacterCounts", {"-bs"}, listAllBrief, "", 0, true},
    {"LongWords", {"-brief", "-system"}, listSystemBrief, "", 0, true},
    {"UpperCase", {"-B"}, listAllBrief, "", 0, true},
    {"SlashLead", {"/b"}, listAllBrief, "", 0, true},
    {"User", {"-u"}, listUser, "", 0, true},
    {"UserWord", {"-user"}, listUser, "", 0, true},
    {"System", {"-s"}, listSystem, "", 0, true},
    {"SystemThenUser", {"-s", "-u"}, listSystem, "", 0, true},
    {"UserThenSystem", {"/U", "/S"}, listSystem, "", 0, true},
    {"Twice", {"-b", "-b", "-u", "-u"}, "notes\n", "", 0, true},
    {"NonOptionsSkipped", {"b", "", "x-u", "\\s"}, listAll, "", 0, true},
    {"SkippedThenOption", {"x", "-b"}, listAllBrief, "", 0, true},
    {"SkippedThenBad", {"x", "-q"}, "Bad argument -q. Ignored.\n", "", 128, false},
    {"HelpDash", {"-h"}, "", usageText, 0, false},
    {"HelpQuestion", {"-?"}, "", usageText, 0, false},
    {"HelpSlashQuestion", {"/?"}, "", usageText, 0, false},
    {"HelpWord", {"-help"}, "", usageText, 0, false},
    {"HelpUpper", {"/H"}, "", usageText, 0, false},
    {"HelpAfterOptions", {"-b", "-s", "-h"}, "", usageText, 0, false},
    {"LoneDash", {"-"}, "Bad argument -. Ignored.\n", "", 128, false},
    {"LoneSlash", {"/"}, "Bad argument /. Ignored.\n", "", 128, false},
    {"DoubleDash", {"--"}, "Bad argument --. Ignored.\n", "", 128, false},
    {"UnknownLetter", {"-x"}, "Bad argument -x. Ignored.\n", "", 128, false},
    {"BadWithGoodOptions",
     {"-b", "-quiet", "-s"},
     "Bad argument -quiet. Ignored.\n",
     "",
     128,
     false},
    {"EachBadArgumentReported",
     {"-x", "/y", "-z"},
     "Bad argument -x. Ignored.\nBad argument /y. Ignored.\nBad argument -z. Ignored.\n",
     "",
     128,
     false},
    {"FormatCharactersPrintedAsGiven",
     {"-%s%n%x"},
     "Bad argument -%s%n%x. Ignored.\n",
     "",
     128,
     false},
    {"ArgumentWithBlanks", {"-x y"}, "Bad argument -x y. Ignored.\n", "", 128, false},
    {"HelpAfterBad", {"-x", "-h"}, "Bad argument -x. Ignored.\n", usageText, 0, false},
    {"BadAfterHelp", {"-h", "-x"}, "", usageText, 0, false},
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, WritesStatusAndStreams) {
    const CommandLineCase& c = GetParam();
    ToolRun run = runWithFake(fixture, c.args);
    EXPECT_EQ(run.process.out, lineEnds(c.out));
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(c.err));
    EXPECT_EQ(run.process.exitCode, c.status);
    EXPECT_EQ(!run.log.empty(), c.listed) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes from 0x80 up are not letters to the tool, not even those whose low
// seven bits are an option letter. Under Wine the argument passes through a
// code page conversion first, so this runs natively only.
TEST(CommandLineBytes, HighByteOptionIsBad) {
    if (target().windows)
        GTEST_SKIP() << "arguments are converted by Wine's code page";
    for (const char* argument : {"-\xe9", "-\x80", "/\xff", "-\xe2", "-\xc2", "/\xf3", "/\xd3",
                                 "-\xf5", "-\xd5", "-\xe8", "-\xc8", "-\xbf"}) {
        ToolRun run = runWithFake(fixture, {argument});
        EXPECT_EQ(run.process.out, std::string("Bad argument ") + argument + ". Ignored.\n");
        EXPECT_EQ(run.process.exitCode, 128);
        EXPECT_EQ(run.log, "");
    }
}

// Windows hands an ANSI program its arguments in the ANSI code page, and a
// character that has no place there arrives as a look-alike: the tool acts
// on what arrives.
TEST(CommandLineBytes, WindowsLookAlikes) {
    if (!target().windows)
        GTEST_SKIP() << "the conversion is Windows'";
    ToolRun system = runWithFake(fixture, {"-\xc5\x9b"}); // s with an acute accent
    EXPECT_EQ(system.process.out, lineEnds(listSystem));
    ToolRun help = runWithFake(fixture, {"-\xc4\xa5"}); // h with a circumflex
    EXPECT_EQ(help.process.err, titleNotice() + lineEnds(usageText));
    ToolRun bad = runWithFake(fixture, {"-\xc4\x81"}); // a with a macron
    EXPECT_EQ(bad.process.out, lineEnds("Bad argument -a. Ignored.\n"));
    EXPECT_EQ(bad.process.exitCode, 128);
}

// The shell's job is the shell's: a wildcard reaches the tool as written,
// even where it would match files.
TEST(CommandLineWildcards, AreNotExpanded) {
    TempDir dir;
    for (const char* name : {"-b", "-s", "alpha.txt", "beta.txt"})
        writeFile(dir.file(name), "");
    RunOptions options;
    options.workingDirectory = dir.path;
    ToolRun run = runWithFake(fixture, {"-*", "*"}, options);
    EXPECT_EQ(run.process.out, lineEnds("Bad argument -*. Ignored.\n"));
    EXPECT_EQ(run.process.exitCode, 128);
}

} // namespace
