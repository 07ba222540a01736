// What the tool does when its streams cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <filesystem>

#include "call_log.h"
#include "tool.h"

namespace {

const char* const fixture = "driver\tSQLite3\t\nuser\tnotes\tSQLite3\nsystem\tledger\tSQLite3\n";
const char* const notWritten = "ERROR: standard output could not be written\n";

TEST(Streams, FullOutputIsNoSuccess) {
    RunOptions options;
    options.out = OutputMode::Full;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(notWritten));
}

// Line-buffered, as on a terminal or under stdbuf -oL: each line's write
// fails as it is made, and the final flush has nothing left to write.
TEST(Streams, FullLineBufferedOutputIsNoSuccess) {
    if (target().stdbufPreload.empty())
        GTEST_SKIP() << "no stdbuf preload for this build";
    RunOptions options;
    options.out = OutputMode::Full;
    options.env = {{"LD_PRELOAD", target().stdbufPreload}, {"_STDBUF_O", "L"}};
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + notWritten);
}

// The bad-argument line before help is lost: no listing was asked for, and
// the message says what did fail.
TEST(Streams, FullOutputOnHelpAfterBadArgument) {
    RunOptions options;
    options.out = OutputMode::Full;
    ToolRun run = runWithFake(fixture, {"-x", "-h"}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(usageText) + lineEnds(notWritten));
}

// A bad argument keeps its own status, whether or not its message arrived.
TEST(Streams, FullOutputOnBadArgumentKeeps128) {
    RunOptions options;
    options.out = OutputMode::Full;
    ToolRun run = runWithFake(fixture, {"-x"}, options);
    EXPECT_EQ(run.process.exitCode, 128);
    EXPECT_EQ(run.process.err, titleNotice());
}

TEST(Streams, EmptyListingToFullOutputSucceeds) {
    RunOptions options;
    options.out = OutputMode::Full;
    ToolRun run = runWithFake("driver\tSQLite3\t\n", {}, options);
    EXPECT_EQ(run.process.exitCode, 0);
}

TEST(Streams, ClosedPipeEndsBySigpipe) {
    if (target().windows)
        GTEST_SKIP() << "a Windows program sees a failed write, not a signal";
    RunOptions options;
    options.out = OutputMode::ClosedPipe;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.signal, SIGPIPE);
}

// A set of standard descriptors that a shell closed (<&- >&- 2>&-).
struct Closed {
    const char* name;
    bool in, out, err;
};

// A closed one would be taken by the next file opened, the driver
// manager's: the listing or the messages would land in that file (the
// fake's call log, or a file of the real driver manager's), or standard
// input would hold it while 1 or 2 stayed closed for the next. The listing
// is what counts: it is delivered whatever else is closed, and a lost one
// fails the run; the messages go where standard error is, or nowhere.
void checkClosed(const Closed& c) {
    SCOPED_TRACE(std::string("pelquin -b") + (c.in ? " <&-" : "") + (c.out ? " >&-" : "") +
                 (c.err ? " 2>&-" : ""));
    RunOptions options;
    options.closedInput = c.in;
    options.out = c.out ? OutputMode::Closed : OutputMode::Capture;
    options.err = c.err ? OutputMode::Closed : OutputMode::Capture;
    const int status = c.out ? 1 : 0;
    const std::string messages = c.err ? "" : titleNotice() + (c.out ? lineEnds(notWritten) : "");

    ToolRun run = runWithFake(fixture, {"-b"}, options);
    EXPECT_EQ(run.process.exitCode, status);
    EXPECT_EQ(run.process.out, c.out ? "" : lineEnds("notes\nledger\n"));
    EXPECT_EQ(run.process.err, messages);
    for (const char* written : {"notes", "ledger", "pelquin", "ERROR"})
        EXPECT_EQ(run.log.find(written), std::string::npos) << written << " in\n" << run.log;
    EXPECT_EQ(run.log.rfind(freeCall), run.log.size() - freeCall.size()) << run.log;

    // The real driver managers with their trace on. iODBC writes it to a
    // file that it holds open from the first call to the last, so it gets
    // more sources than one buffer of output (4096 bytes) holds, and the
    // listing is written while that file is open; it reads some 4 KB of
    // [ODBC Data Sources] names, so the listing is the long one. unixODBC
    // opens its trace file for each entry (measured: a listing of 600
    // sources never lands there) and reads its files again for each source,
    // which under valgrind takes minutes, so it gets two.
    TempDir dir;
    const std::string trace = "[ODBC]\nTrace=Yes\nTraceFile=" + dir.file("trace.log") + "\n\n";
    // Listed by iODBC from [ODBC Data Sources], by unixODBC from the
    // sections.
    std::string sources, sections, listed;
    for (int i = 0; i < (target().iodbc ? 300 : 0); ++i) {
        char name[32];
        snprintf(name, sizeof name, "source%03d", i);
        sources += std::string(name) + " = SQLite3\n";
        sections += "[" + std::string(name) + "]\nDriver=SQLite3\n";
        listed += std::string(name) + "\tSQLite3\n";
    }
    const char* const files[] = {"odbcinst.ini", "user.ini", "odbc.ini"};
    const std::string contents[] = {
        trace + "[ODBC Drivers]\nSQLite3 = Installed\n\n[SQLite3]\nDriver=libsqlite3odbc.so\n",
        "[ODBC Data Sources]\nnotes = SQLite3\n" + sources + "\n[notes]\nDriver=SQLite3\n" +
            sections,
        trace + "[ODBC Data Sources]\nledger = SQLite3\n\n[ledger]\nDriver=SQLite3\n"};
    for (int i = 0; i < 3; ++i)
        writeFile(dir.file(files[i]), contents[i]);
    ProcessResult real = runWithIni(dir.path, {}, options);
    EXPECT_EQ(real.exitCode, status);
    EXPECT_TRUE(
        real.out ==
        (c.out ? ""
               : lineEnds(target().iodbc ? "ledger\tSQLite3\nnotes\tSQLite3\n" + listed
                                         : "notes\tSQLite3\n" + listed + "ledger\tSQLite3\n")))
        << real.out.size() << " bytes";
    EXPECT_EQ(real.err, messages);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(dir.file(files[i])), contents[i]) << files[i];
    // The driver managers trace the calls, and the listing must not be
    // among them: the Linux programs' own, and unixODBC under Wine's odbc32
    // that hands it every call (Wine 8). Wine's odbc32 that reads the
    // registry is handed no ini file and writes no trace: there a closed
    // descriptor can be taken by no trace file.
    if (odbc32ReadsRegistry()) {
        EXPECT_FALSE(std::filesystem::exists(dir.file("trace.log")));
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("trace.log"))) << "no trace was written";
    const std::string traced = readFile(dir.file("trace.log"));
    EXPECT_NE(traced.find("SQLDataSources"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("source001\tSQLite3\nsource002\tSQLite3\n"), std::string::npos);
    EXPECT_EQ(traced.find("notes\tSQLite3\n"), std::string::npos);
}

// Descriptor 0 or 1 closed alone, which every build runs.
TEST(Streams, ClosedStandardDescriptors) {
    for (const Closed& c : {Closed{"In", true, false, false}, Closed{"Out", false, true, false}})
        checkClosed(c);
}

// Every other set that a shell can close, each a test of its own, since
// some builds cannot run some of them.
const Closed closedSets[] = {{"InOut", true, true, false},
                             {"Err", false, false, true},
                             {"InErr", true, false, true},
                             {"OutErr", false, true, true},
                             {"InOutErr", true, true, true}};

class ClosedStreams : public testing::TestWithParam<Closed> {};

TEST_P(ClosedStreams, ListingStillDelivered) {
    const Closed& c = GetParam();
    if (c.err && target().memcheck)
        GTEST_SKIP() << "valgrind does not start without standard error";
    // Measured with Wine 8: with 1 closed and 0 or 2 as well, the standard
    // handles stand on files that Wine's loader opened on those numbers,
    // and its C runtime reports no failed write on them (status 0, nothing
    // on standard error), which the tool cannot tell.
    if (c.out && (c.in || c.err) && target().windows)
        GTEST_SKIP() << "Wine's standard handles stand on files of its loader";
    checkClosed(c);
}

INSTANTIATE_TEST_SUITE_P(Sets, ClosedStreams, testing::ValuesIn(closedSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Streams, LongListingArrivesWhole) {
    std::string big = "driver\tSQLite3\t\n", expected;
    for (int i = 0; i < 100000; ++i) {
        big += "user\tsource" + std::to_string(i) + "\tSQLite3\n";
        expected += "source" + std::to_string(i) + "\tSQLite3\n";
    }
    RunOptions options;
    options.callLog = false;
    ToolRun run = runWithFake(big, {}, options);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_TRUE(run.process.out == lineEnds(expected)) << run.process.out.size() << " bytes";
}

} // namespace
