// The listing against the fake driver manager: the calls made, the failures
// a real driver manager cannot be made to produce, and the 511-driver cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "call_log.h"
#include "tool.h"

namespace {

std::string drivers(int count, const std::string& prefix = "Driver ") {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text +=
            "driver\t" + prefix + std::to_string(i) + "\tDriver=lib" + std::to_string(i) + ".so\n";
    return text;
}

int countLines(const std::string& log, const std::string& start) {
    int count = 0;
    for (size_t at = 0; (at = log.find(start, at)) != std::string::npos; at += start.size())
        if (at == 0 || log[at - 1] == '\n')
            ++count;
    return count;
}

const char* const oneOfEach = "driver\tSQLite3\tDriver=libsqlite3odbc.so\n"
                              "user\tnotes\tSQLite3\n"
                              "system\tledger\tSQLite3\n";

struct ScopeCase {
    const char* name;
    std::vector<std::string> args;
    int firstDirection;
    const char* out;
};

class CallSequence : public testing::TestWithParam<ScopeCase> {};

TEST_P(CallSequence, IsTheFiveCallsInOrder) {
    const ScopeCase& c = GetParam();
    ToolRun run = runWithFake(oneOfEach, c.args);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.process.out, lineEnds(c.out));
    std::string walk = sourcesCall(c.firstDirection) + sourcesCall(SQL_FETCH_NEXT);
    if (c.firstDirection == SQL_FETCH_FIRST)
        walk += sourcesCall(SQL_FETCH_NEXT);
    EXPECT_EQ(run.log, allocCall + versionCall + driversCall(SQL_FETCH_FIRST) +
                           driversCall(SQL_FETCH_NEXT) + walk + freeCall);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, CallSequence,
    testing::Values(ScopeCase{"All", {}, SQL_FETCH_FIRST, "notes\tSQLite3\nledger\tSQLite3\n"},
                    ScopeCase{"User", {"-u"}, SQL_FETCH_FIRST_USER, "notes\tSQLite3\n"},
                    ScopeCase{"System", {"-s"}, SQL_FETCH_FIRST_SYSTEM, "ledger\tSQLite3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvironmentCase {
    const char* name;
    std::string fixture;
    int status;
    std::string err; // after the title notice
    std::string log;
};

const std::string listedLog = allocCall + versionCall + driversCall(SQL_FETCH_FIRST) +
                              driversCall(SQL_FETCH_NEXT) + sourcesCall(SQL_FETCH_FIRST) +
                              sourcesCall(SQL_FETCH_NEXT) + sourcesCall(SQL_FETCH_NEXT) + freeCall;
const std::string refusedLog = allocCall + versionCall + freeCall;

const EnvironmentCase environmentCases[] = {
    {"AllocationFails", "alloc\t-1\n", 2, "ERROR: could not allocate environment handle.",
     allocCall},
    {"AllocationInvalidHandle", "alloc\t-2\n", 2, "ERROR: could not allocate environment handle.",
     allocCall},
    {"AllocationNoData", "alloc\t100\n", 2, "ERROR: could not allocate environment handle.",
     allocCall},
    {"AllocationLowByteZero", "alloc\t256\n", 2, "ERROR: could not allocate environment handle.",
     allocCall},
    {"AllocationLowByteOne", "alloc\t257\n", 2, "ERROR: could not allocate environment handle.",
     allocCall},
    // Judged by the result alone: the handle written beside an error is no environment.
    {"AllocationFailsLeavingHandle", "alloc\t-1\thandle\n", 2,
     "ERROR: could not allocate environment handle.", allocCall},
    {"AllocationWithInfo", "alloc\t1\n", 0, "", listedLog},
    {"VersionRefused", "version\t-1\n", 4, "ERROR: could not set ODBC version", refusedLog},
    {"VersionOtherResult", "version\t2\n", 4, "ERROR: could not set ODBC version", refusedLog},
    {"VersionLowByteZero", "version\t256\n", 4, "ERROR: could not set ODBC version", refusedLog},
    {"VersionLowByteOne", "version\t257\n", 4, "ERROR: could not set ODBC version", refusedLog},
    {"VersionWithInfo", "version\t1\n", 0, "", listedLog},
};

class Environment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environment, EndsWithItsStatus) {
    const EnvironmentCase& c = GetParam();
    ToolRun run = runWithFake(c.fixture + oneOfEach, {});
    EXPECT_EQ(run.process.exitCode, c.status);
    // The two error messages end without a line end.
    EXPECT_EQ(run.process.err, titleNotice() + c.err);
    EXPECT_EQ(run.process.out,
              c.status == 0 ? lineEnds("notes\tSQLite3\nledger\tSQLite3\n") : std::string());
    EXPECT_EQ(run.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, Environment, testing::ValuesIn(environmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

const std::string long300(300, 'n');
const std::string long254(254, 'n');
const std::string longDriver300 = std::string(280, 'D') + "river one";
const std::string longDriver300Other = std::string(280, 'D') + "river two";

struct ListingCase {
    const char* name;
    std::string fixture;
    std::vector<std::string> args;
    std::string out;
};

const ListingCase listingCases[] = {
    {"NoDriverListsNothing", "user\tnotes\tSQLite3\nsystem\tledger\tSQLite3\n", {}, ""},
    {"OrphanLeftOut",
     "driver\tSQLite3\t\nuser\tgone\tOracle 19\nuser\tnotes\tSQLite3\nsystem\tgone2\tSQLite\n",
     {},
     "notes\tSQLite3\n"},
    {"LetterCaseMatchesAsTheSourceWritesIt",
     "driver\tPostgreSQL Unicode\t\nuser\ta\tpostgresql UNICODE\nuser\tb\tPostgreSQL Unicode\n",
     {},
     "a\tpostgresql UNICODE\nb\tPostgreSQL Unicode\n"},
    {"NoDataSource", "driver\tSQLite3\t\n", {}, ""},
    {"SameNameTwiceNotMerged",
     "driver\tSQLite3\t\nuser\tshared\tSQLite3\nsystem\tshared\tSQLite3\n",
     {},
     "shared\tSQLite3\nshared\tSQLite3\n"},
    {"LongNameCutTo254",
     "driver\tSQLite3\t\nuser\t" + long300 + "\tSQLite3\n",
     {},
     long254 + "\tSQLite3\n"},
    {"LongDescriptionsCutAlikeStillMatch",
     // Both cut to the same 254 characters, so the second matches the first's entry too.
     "driver\t" + longDriver300 + "\t\nuser\ta\t" + longDriver300 + "\nuser\tb\t" +
         longDriver300Other + "\n",
     {"-b"},
     "a\nb\n"},
    // Filled to the last byte handed over, with no NUL: cut to 254 all the same.
    {"OverfilledTextsCutTo254",
     "overfill\ndriver\t" + longDriver300 + "\t" + std::string(400, 'A') + "\nuser\t" + long300 +
         "\t" + longDriver300Other + "\n",
     {},
     long254 + "\t" + longDriver300.substr(0, 254) + "\n"},
    {"LongAttributesStillStored",
     "driver\tSQLite3\t" + std::string(400, 'A') +
         "\ndriver\tOther\t\nuser\tnotes\tSQLite3\n"
         "user\tmore\tother\n",
     {},
     "notes\tSQLite3\nmore\tother\n"},
    {"DriverErrorEndsDriverLoop",
     drivers(3) + "result\tSQLDrivers\t2\t-1\nuser\ta\tDriver 1\nuser\tb\tDriver 2\n"
                  "user\tc\tDriver 3\n",
     {"-b"},
     "a\n"},
    {"DriverInvalidHandleEndsDriverLoop",
     drivers(3) + "result\tSQLDrivers\t3\t-2\nuser\ta\tDriver 1\nuser\tb\tDriver 2\n"
                  "user\tc\tDriver 3\n",
     {"-b"},
     "a\nb\n"},
    {"DriverLowByteOneEndsDriverLoop",
     drivers(3) + "result\tSQLDrivers\t2\t257\nuser\ta\tDriver 1\nuser\tb\tDriver 2\n",
     {"-b"},
     "a\n"},
    {"DriverWithInfoStillStored",
     drivers(2) + "result\tSQLDrivers\t1\t1\nuser\ta\tDriver 1\nuser\tb\tDriver 2\n",
     {"-b"},
     "a\nb\n"},
    {"WalkErrorEndsWalk",
     drivers(1) + "user\ta\tDriver 1\nuser\tb\tDriver 1\nsystem\tc\tDriver 1\n"
                  "result\tSQLDataSources\t2\t-1\n",
     {"-b"},
     "a\n"},
    {"WalkOtherResultEndsWalk",
     drivers(1) + "user\ta\tDriver 1\nuser\tb\tDriver 1\nsystem\tc\tDriver 1\n"
                  "result\tSQLDataSources\t3\t2\n",
     {"-b"},
     "a\nb\n"},
    {"WalkLowByteZeroEndsWalk",
     drivers(1) + "user\ta\tDriver 1\nuser\tb\tDriver 1\nresult\tSQLDataSources\t2\t256\n",
     {"-b"},
     "a\n"},
    {"WalkWithInfoGoesOn",
     drivers(1) + "user\ta\tDriver 1\nuser\tb\tDriver 1\nresult\tSQLDataSources\t1\t1\n",
     {"-b"},
     "a\nb\n"},
    {"NamesPrintedAsText", "driver\t%s%n\t\nuser\t%s%s%n\t%s%n\n", {}, "%s%s%n\t%s%n\n"},
};

class Listing : public testing::TestWithParam<ListingCase> {};

TEST_P(Listing, WritesTheMatchingSources) {
    const ListingCase& c = GetParam();
    ToolRun run = runWithFake(c.fixture, c.args);
    EXPECT_EQ(run.process.out, lineEnds(c.out));
    EXPECT_EQ(run.process.err, titleNotice());
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(countLines(run.log, freeCall), 1) << run.log;
    EXPECT_EQ(run.log.find("freed"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Cases, Listing, testing::ValuesIn(listingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Natively only ASCII letters fold; Windows compares by the user's locale,
// where more than letter case can match. The fixture is in Windows-1252.
TEST(ListingLetterCase, FollowsThePlatform) {
    ToolRun run = runWithFake("driver\tStra\xdf"
                              "e\t\ndriver\t\xc6gir\t\ndriver\t\xc9mile\t\n"
                              "driver\tSQLite3\t\nuser\ta\tSTRASSE\nuser\tb\tAEGIR\n"
                              "user\tc\t\xe9MILE\nuser\td\tsqlite3\n",
                              {"-b"});
    EXPECT_EQ(run.process.out, lineEnds(target().windows ? "a\nb\nc\nd\n" : "d\n"));
}

TEST(ListingWalk, FetchesEverySourceEvenWithNoDriver) {
    ToolRun run = runWithFake("user\ta\tX\nuser\tb\tX\nsystem\tc\tX\n", {});
    EXPECT_EQ(countLines(run.log, "SQLDrivers "), 1);
    EXPECT_EQ(countLines(run.log, "SQLDataSources "), 4); // three and the end
    EXPECT_EQ(run.process.exitCode, 0);
}

TEST(DriverTable, HoldsTheFirst511Drivers) {
    std::string fixture = drivers(600) + "user\tlast\tDriver 511\nuser\tbeyond\tDriver 512\n"
                                         "user\tfirst\tdriver 1\n";
    ToolRun run = runWithFake(fixture, {"-b"});
    EXPECT_EQ(run.process.out, lineEnds("last\nfirst\n"));
    EXPECT_EQ(countLines(run.log, "SQLDrivers "), 511);
    EXPECT_EQ(run.process.exitCode, 0);
}

TEST(DriverTable, Exactly511DriversMakeNoFurtherCall) {
    ToolRun run = runWithFake(drivers(511) + "user\tlast\tDriver 511\n", {"-b"});
    EXPECT_EQ(run.process.out, lineEnds("last\n"));
    EXPECT_EQ(countLines(run.log, "SQLDrivers "), 511);
}

// A driver description that cannot be copied to the heap is no silent loss,
// whether the first copy fails or a later one.
TEST(DriverTable, ExhaustedHeapIsReported) {
    if (target().failMalloc.empty())
        GTEST_SKIP() << "no way here to make the heap fail on cue";
    for (const char* afterDrivers : {"1", "2"}) {
        // LD_PRELOAD splits at blanks, which a build folder may have: the
        // preload is named alone and found on the library path.
        std::filesystem::path preload(target().failMalloc);
        RunOptions options;
        options.env = {{"LD_PRELOAD", preload.filename().string()},
                       {"LD_LIBRARY_PATH",
                        target().fakeLibraryDirectory + ":" + preload.parent_path().string()},
                       {"FAIL_MALLOC_AFTER_DRIVERS", afterDrivers}};
        ToolRun run = runWithFake(drivers(3) + "user\ta\tDriver 1\n", {}, options);
        EXPECT_EQ(run.process.exitCode, 1) << afterDrivers;
        EXPECT_EQ(run.process.out, "");
        EXPECT_EQ(run.process.err,
                  titleNotice() + "ERROR: out of memory while reading the installed drivers\n");
        EXPECT_EQ(countLines(run.log, "SQLDrivers "), atoi(afterDrivers)) << run.log;
        EXPECT_EQ(countLines(run.log, freeCall), 1) << run.log;
        EXPECT_EQ(countLines(run.log, "SQLDataSources "), 0) << run.log;
    }
}

} // namespace
