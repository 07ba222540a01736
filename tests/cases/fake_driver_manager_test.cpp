// The fake driver manager refuses a fixture or a log that it cannot open:
// as a driver manager of nothing, or one that logs nothing, it would pass a
// case that expects nothing listed, or no call, having tested nothing.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

struct Unopenable {
    const char* variable;
    const char* what;
};

TEST(FakeDriverManager, RefusesWhatItCannotOpen) {
    for (const Unopenable& u :
         {Unopenable{"FAKE_ODBC_FIXTURE", "the fixture"}, Unopenable{"FAKE_ODBC_LOG", "the log"}}) {
        SCOPED_TRACE(u.variable);
        TempDir dir;
        const std::string path = programPath(dir.file("missing/file"));
        RunOptions options;
        options.env = {{u.variable, path}};
        ToolRun run = runWithFake("driver\tSQLite3\t\nuser\tnotes\tSQLite3\n", {"-b"}, options);
        EXPECT_EQ(run.process.exitCode, 3);
        EXPECT_EQ(run.process.out, "");
        // Under Wine the path arrives in the ANSI code page, whose bytes
        // differ from the host's beyond ASCII: the message is read around it.
        const std::string said = titleNotice() + "fake_odbc: cannot open " + u.what + " ";
        const std::string reason = lineEnds("/missing/file: No such file or directory\n");
        const std::string& err = run.process.err;
        EXPECT_EQ(err.rfind(said, 0), 0u) << err;
        EXPECT_TRUE(err.size() > said.size() + reason.size() &&
                    err.compare(err.size() - reason.size(), reason.size(), reason) == 0)
            << err;
    }
}

} // namespace
