// What the tool does when its streams cannot be written.
#include <gtest/gtest.h>

#include <signal.h>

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

TEST(Streams, ClosedOutputIsNoSuccess) {
    RunOptions options;
    options.out = OutputMode::Closed;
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
