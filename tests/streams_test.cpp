// What the tool does when its streams cannot be written.
#include <gtest/gtest.h>

#include <signal.h>

#include "tool.h"

namespace {

const char* const fixture = "driver\tSQLite3\t\nuser\tnotes\tSQLite3\nsystem\tledger\tSQLite3\n";
const char* const notWritten = "ERROR: the listing could not be written to standard output\n";

TEST(Streams, FullOutputIsNoSuccess) {
    RunOptions options;
    options.out = OutputMode::Full;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(notWritten));
}

TEST(Streams, ClosedOutputIsNoSuccess) {
    RunOptions options;
    options.out = OutputMode::Closed;
    ToolRun run = runWithFake(fixture, {}, options);
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.process.err, titleNotice() + lineEnds(notWritten));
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

// The listing is what counts: without standard error it is still delivered.
TEST(Streams, ClosedErrorStillLists) {
    RunOptions options;
    options.err = OutputMode::Closed;
    ToolRun run = runWithFake(fixture, {"-b"}, options);
    EXPECT_EQ(run.process.out, lineEnds("notes\nledger\n"));
    EXPECT_EQ(run.process.exitCode, 0);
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
