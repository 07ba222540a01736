// What the tool does when its streams cannot be written.
#include <gtest/gtest.h>

#include <signal.h>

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

// The same sources for the real driver managers, in a layout that both
// read: iODBC lists [ODBC Drivers] and [ODBC Data Sources], unixODBC the
// sections, where those two name no installed driver.
void writeIni(const TempDir& dir) {
    writeFile(dir.file("odbcinst.ini"), "[ODBC Drivers]\nSQLite3 = Installed\n\n"
                                        "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    writeFile(dir.file("user.ini"),
              "[ODBC Data Sources]\nnotes = SQLite3\n\n[notes]\nDriver=SQLite3\n");
    writeFile(dir.file("odbc.ini"),
              "[ODBC Data Sources]\nledger = SQLite3\n\n[ledger]\nDriver=SQLite3\n");
}

// With descriptor 1 closed, the next file opened would take its number, and
// the listing would land there: in the fake's call log, or in a file of the
// driver manager's.
TEST(Streams, ClosedOutputIsNoSuccess) {
    RunOptions options;
    options.out = OutputMode::Closed;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(notWritten));
    EXPECT_EQ(run.log.find("notes"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(freeCall), run.log.size() - freeCall.size()) << run.log;

    TempDir dir;
    writeIni(dir);
    ProcessResult real = runWithIni(dir.path, {}, options);
    EXPECT_EQ(real.exitCode, 1);
    EXPECT_EQ(real.err, titleNotice() + lineEnds(notWritten));
    for (const char* name : {"odbcinst.ini", "user.ini", "odbc.ini"})
        EXPECT_EQ(readFile(dir.file(name)).find("\tSQLite3"), std::string::npos) << name;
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

// Nothing to tell the loss on, but the status: the message must not land in
// a file of the driver manager's either.
TEST(Streams, BothClosedIsNoSuccess) {
    if (target().memcheck)
        GTEST_SKIP() << "valgrind does not start without standard error";
    // Measured with Wine 8: the standard handles then stand on files that
    // Wine's loader opened on those numbers, and its C runtime reports no
    // failed write on them (status 0), which the tool cannot tell.
    if (target().windows)
        GTEST_SKIP() << "Wine fills descriptors 1 and 2 with files of its own";
    RunOptions options;
    options.out = OutputMode::Closed;
    options.err = OutputMode::Closed;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.log.find("ERROR"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("notes"), std::string::npos) << run.log;

    TempDir dir;
    writeIni(dir);
    EXPECT_EQ(runWithIni(dir.path, {}, options).exitCode, 1);
}

// The listing is what counts: without standard error it is still delivered.
TEST(Streams, ClosedErrorStillLists) {
    if (target().memcheck)
        GTEST_SKIP() << "valgrind does not start without standard error";
    RunOptions options;
    options.err = OutputMode::Closed;
    ToolRun run = runWithFake(fixture, {"-b"}, options);
    EXPECT_EQ(run.process.out, lineEnds("notes\nledger\n"));
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.log.find("pelquin"), std::string::npos) << run.log;

    TempDir dir;
    writeIni(dir);
    ProcessResult real = runWithIni(dir.path, {"-b"}, options);
    EXPECT_EQ(real.out, lineEnds(target().iodbc ? "ledger\nnotes\n" : "notes\nledger\n"));
    EXPECT_EQ(real.exitCode, 0);
}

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
