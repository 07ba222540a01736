// The listing against the real driver manager, with ini files of the test's
// own naming the real SQLite3 and PostgreSQL drivers.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

// Each test starts from the same three ini files in a folder of its own, may replace some of them,
// then runs the tool on that folder and compares what it printed. The section names here are what
// a source's Driver value has to match for the source to be listed. Expected text is written with
// plain line feeds and passed through lineEnds before it is compared.
const char* const odbcinstIni = "[SQLite3]\n"
                                "Description=SQLite3 ODBC Driver\n"
                                "Driver=libsqlite3odbc.so\n"
                                "Setup=libsqlite3odbc.so\n"
                                "\n"
                                "[PostgreSQL Unicode]\n"
                                "Description=PostgreSQL ODBC driver (Unicode version)\n"
                                "Driver=psqlodbcw.so\n"
                                "Setup=libodbcpsqlS.so\n";

// shared names SQLite3 here and PostgreSQL Unicode in the user file, so the driver column of a
// listing tells which of the two entries was reported.
const char* const systemIni = "[books]\n"
                              "Driver=PostgreSQL Unicode\n"
                              "Servername=localhost\n"
                              "Database=books\n"
                              "\n"
                              "[ledger]\n"
                              "Driver=sqlite3\n"
                              "Database=/var/lib/ledger.db\n"
                              "\n"
                              "[shared]\n"
                              "Driver=SQLite3\n"
                              "Database=/var/lib/shared.db\n"
                              "\n"
                              "[warehouse]\n"
                              "Driver=Oracle 19 ODBC driver\n";

const char* const userIni = "[notes]\n"
                            "Driver=SQLite3\n"
                            "Database=/home/user/notes.db\n"
                            "\n"
                            "[shared]\n"
                            "Driver=PostgreSQL Unicode\n"
                            "Database=shared\n"
                            "\n"
                            "[bypath]\n"
                            "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";

class RealDriverManager : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("odbcinst.ini"), odbcinstIni);
        writeFile(dir.file("odbc.ini"), systemIni);
        writeFile(dir.file("user.ini"), userIni);
    }
    ProcessResult run(const std::vector<std::string>& args) { return runWithIni(dir.path, args); }
    // GoogleTest builds a new fixture object for each test, so files that one test replaces do not
    // reach the next.
    TempDir dir;
};

struct ScopeCase {
    const char* name;
    std::vector<std::string> args;
    const char* out;
};

// The fixture is already a testing::Test, so only the parameter interface is added: TestWithParam
// would bring in a second Test base. The TEST_F cases below stay on the plain fixture and run once
// each.
class RealScopes : public RealDriverManager, public testing::WithParamInterface<ScopeCase> {};

// The orphan (warehouse) and the source naming a library path (bypath) are
// left out; ledger's driver differs from the installed one in letter case
// only. shared is a user and a system source: unixODBC reports the user one
// alone when asked for both kinds, and each when asked for its own kind.
TEST_P(RealScopes, ListsSourcesWithInstalledDrivers) {
    ProcessResult result = run(GetParam().args);
    EXPECT_EQ(result.out, lineEnds(GetParam().out));
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

// The files hold seven entries, four system and three user. With no option, warehouse, bypath and
// the system's shared drop out, which leaves four lines, user sources first. System shows shared
// again, now with SQLite3. Case names become part of the test names, so they must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Scopes, RealScopes,
    testing::Values(ScopeCase{"All",
                              {},
                              "notes\tSQLite3\nshared\tPostgreSQL Unicode\nbooks\tPostgreSQL "
                              "Unicode\nledger\tsqlite3\n"},
                    ScopeCase{"AllBrief", {"-b"}, "notes\nshared\nbooks\nledger\n"},
                    ScopeCase{"User", {"-u"}, "notes\tSQLite3\nshared\tPostgreSQL Unicode\n"},
                    ScopeCase{"System",
                              {"/S"},
                              "books\tPostgreSQL Unicode\nledger\tsqlite3\nshared\tSQLite3\n"},
                    ScopeCase{"SystemBeatsUser", {"-u", "-s", "-b"}, "books\nledger\nshared\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetUp has written the full set by now, so the replacement has to come between it and the run.
TEST_F(RealDriverManager, NoDriverInstalledListsNothing) {
    writeFile(dir.file("odbcinst.ini"), "");
    ProcessResult result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
}

// Both source files are replaced, since either one left as it was would still give lines: books,
// ledger and shared from the system's, notes and shared from the user's.
TEST_F(RealDriverManager, NoDataSourceListsNothing) {
    writeFile(dir.file("odbc.ini"), "");
    writeFile(dir.file("user.ini"), "");
    ProcessResult result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
