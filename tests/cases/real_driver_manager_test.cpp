// The listing against the real driver manager (unixODBC, or iODBC in the
// iODBC tree), with ini files of the test's own naming the real SQLite3 and
// PostgreSQL drivers. For the Windows builds that is Wine's own odbc32: where
// it reads the registry, the same files are written into both views of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tool.h"

namespace {

struct Entry {
    std::string name, value; // a driver and its library, or a source and its driver
};

struct Configuration {
    std::vector<Entry> drivers, system, user;
};

// iODBC takes the installed drivers from [ODBC Drivers] and the data
// sources from [ODBC Data Sources]; unixODBC takes sections, and would list
// an [ODBC Drivers] section as a driver of that name.
std::string sourcesIni(const std::vector<Entry>& sources) {
    std::string text;
    if (target().iodbc) {
        text += "[ODBC Data Sources]\n";
        for (const Entry& s : sources)
            text += s.name + " = " + s.value + "\n";
        text += "\n";
    }
    for (const Entry& s : sources)
        text += "[" + s.name + "]\nDriver=" + s.value + "\nDatabase=/var/lib/" + s.name + ".db\n\n";
    return text;
}

void writeConfiguration(const TempDir& dir, const Configuration& c) {
    std::string drivers;
    if (target().iodbc) {
        drivers += "[ODBC Drivers]\n";
        for (const Entry& d : c.drivers)
            drivers += d.name + " = Installed\n";
        drivers += "\n";
    }
    for (const Entry& d : c.drivers)
        drivers +=
            "[" + d.name + "]\nDescription=" + d.name + " driver\nDriver=" + d.value + "\n\n";
    writeFile(dir.file("odbcinst.ini"), drivers);
    writeFile(dir.file("odbc.ini"), sourcesIni(c.system));
    writeFile(dir.file("user.ini"), sourcesIni(c.user));
}

const std::vector<Entry> realDrivers = {{"SQLite3", "libsqlite3odbc.so"},
                                        {"PostgreSQL Unicode", "psqlodbcw.so"}};

// warehouse is orphaned and bypath names a library path, not a driver; ledger
// names its driver in other letters; shared is a user and a system source.
const Configuration sample = {
    realDrivers,
    {{"books", "PostgreSQL Unicode"},
     {"ledger", "sqlite3"},
     {"shared", "SQLite3"},
     {"warehouse", "Oracle 19 ODBC driver"}},
    {{"notes", "SQLite3"},
     {"shared", "PostgreSQL Unicode"},
     {"bypath", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"}},
};

class RealDriverManager : public testing::Test {
  protected:
    ProcessResult run(const Configuration& c, const std::vector<std::string>& args) {
        writeConfiguration(dir, c);
        return runWithIni(dir.path, args);
    }
    TempDir dir;
};

struct ScopeCase {
    const char* name;
    std::vector<std::string> args;
    const char* unixodbc;
    const char* iodbc;
    const char* registry; // Wine's odbc32 where it reads the registry
};

// What this tree's real driver manager gives, of the three.
const char* expected(const char* unixodbc, const char* iodbc, const char* registry) {
    return target().iodbc ? iodbc : odbc32ReadsRegistry() ? registry : unixodbc;
}

// unixODBC reports user sources, then system ones, in file order, and under
// both kinds gives a name that is both once, the user one. iODBC reports
// one list in name order, merged the same way. Wine's odbc32 reading the
// registry gives the user sources, then the system ones, each in name order,
// a name that is both twice, and nothing at all for -u or -s.
const ScopeCase scopeCases[] = {
    {"All",
     {},
     "notes\tSQLite3\nshared\tPostgreSQL Unicode\nbooks\tPostgreSQL Unicode\nledger\tsqlite3\n",
     "books\tPostgreSQL Unicode\nledger\tsqlite3\nnotes\tSQLite3\nshared\tPostgreSQL Unicode\n",
     "notes\tSQLite3\nshared\tPostgreSQL Unicode\nbooks\tPostgreSQL Unicode\nledger\tsqlite3\n"
     "shared\tSQLite3\n"},
    {"AllBrief",
     {"-b"},
     "notes\nshared\nbooks\nledger\n",
     "books\nledger\nnotes\nshared\n",
     "notes\nshared\nbooks\nledger\nshared\n"},
    {"User",
     {"-u"},
     "notes\tSQLite3\nshared\tPostgreSQL Unicode\n",
     "notes\tSQLite3\nshared\tPostgreSQL Unicode\n",
     ""},
    {"System",
     {"/S"},
     "books\tPostgreSQL Unicode\nledger\tsqlite3\nshared\tSQLite3\n",
     "books\tPostgreSQL Unicode\nledger\tsqlite3\nshared\tSQLite3\n",
     ""},
    {"SystemBeatsUser",
     {"-u", "-s", "-b"},
     "books\nledger\nshared\n",
     "books\nledger\nshared\n",
     ""},
};

class RealScopes : public RealDriverManager, public testing::WithParamInterface<ScopeCase> {};

TEST_P(RealScopes, ListsSourcesWithInstalledDrivers) {
    const ScopeCase& c = GetParam();
    ProcessResult result = run(sample, c.args);
    EXPECT_EQ(result.out, lineEnds(expected(c.unixodbc, c.iodbc, c.registry)));
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Scopes, RealScopes, testing::ValuesIn(scopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealDriverManager, NoDriverInstalledListsNothing) {
    ProcessResult result = run({{}, sample.system, sample.user}, {});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(RealDriverManager, NoDataSourceListsNothing) {
    ProcessResult result = run({realDrivers, {}, {}}, {});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

// Both driver managers hand over at most 254 characters, so the line is the
// same on each. Wine's odbc32 reading the registry ends the list at a name
// that does not fit: the sources after it are lost too.
TEST_F(RealDriverManager, LongNameCutTo254) {
    ProcessResult result =
        run({realDrivers, {{std::string(300, 'n'), "SQLite3"}, {"zz", "SQLite3"}}, {}}, {"-b"});
    std::string cut = std::string(254, 'n') + "\nzz\n";
    EXPECT_EQ(result.out, lineEnds(expected(cut.c_str(), cut.c_str(), "")));
    EXPECT_EQ(result.exitCode, 0);
}

// The driver names are cut alike, so a data source whose driver differs from
// an installed one only past the 254th character is listed with it; one
// character short is another name. Wine's odbc32 reading the registry ends
// the list at the driver name that does not fit, as at such a source name.
TEST_F(RealDriverManager, DriverNamesMatchUpToTheCut) {
    const std::string installed(254, 'E');
    ProcessResult result = run({{{installed, "lib.so"}},
                                {{"longer", installed + "E"}, {"shorter", installed.substr(1)}},
                                {}},
                               {});
    std::string cut = "longer\t" + installed + "\n";
    EXPECT_EQ(result.out, lineEnds(expected(cut.c_str(), cut.c_str(), "")));
    EXPECT_EQ(result.exitCode, 0);
}

// Beyond ASCII, only the Windows builds fold, by the locale: under Wine, whose
// odbc32 hands every call to unixODBC, they list STRASSE for the driver
// Straße, which unixODBC itself cannot find by that name to connect. The
// files are in Windows-1252, Wine's code page here. Wine's odbc32 reading the
// registry folds the same, and gives the sources in name order.
TEST_F(RealDriverManager, LetterCaseBeyondAsciiFollowsThePlatform) {
    ProcessResult result = run(
        {{{"Stra\337e", "lib.so"}}, {{"upper", "STRASSE"}, {"lower", "stra\337e"}}, {}}, {"-b"});
    EXPECT_EQ(result.out, lineEnds(target().windows ? (odbc32ReadsRegistry() ? "lower\nupper\n"
                                                                             : "upper\nlower\n")
                                                    : "lower\n"));
    EXPECT_EQ(result.exitCode, 0);
}

// A data source may give its driver by the driver's library. unixODBC and
// iODBC report that as written, which is no installed driver's name, so they
// list the sources that name their driver alone. Wine's odbc32 reading the
// registry copies unixODBC's lists into it as it loads: every driver as
// installed, every source as a key, and a value under ODBC Data Sources, which
// lists it, only for a source whose Driver= is a registered driver's library,
// a path or not, apart from letter case (pathuser); the value names that
// driver. There the sources that name their driver are left out.
TEST_F(RealDriverManager, DriverGivenByItsLibrary) {
    const std::string path = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    writeConfiguration(dir, {{{"SQLite3", "libsqlite3odbc.so"}, {"SQLite3 FullPath", path}},
                             {{"named", "SQLite3"},
                              {"pathsys", path},
                              {"bare", "libsqlite3odbc.so"},
                              {"unregistered", "/usr/lib/x86_64-linux-gnu/odbc/libsqliteodbc.so"}},
                             {{"nameduser", "SQLite3"},
                              {"pathuser", "/usr/lib/x86_64-linux-gnu/odbc/LIBSQLITE3ODBC.so"}}});
    ProcessResult result = runWithHostIni(dir.path, {});
    EXPECT_EQ(result.out, lineEnds(expected("nameduser\tSQLite3\nnamed\tSQLite3\n",
                                            "named\tSQLite3\nnameduser\tSQLite3\n",
                                            "pathuser\tSQLite3 FullPath\nbare\tSQLite3\n"
                                            "pathsys\tSQLite3 FullPath\n")));
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

// Who may read and write the two data source files, and what each driver
// manager then reports: the default scope, -u and -s, brief. The tool runs as
// nobody when the tests run as root, otherwise as the tests' own account;
// "runner" is that account, "other" another one (root).
enum class Owner { Runner, Other };

struct AccessCase {
    const char* name;
    mode_t systemMode; // odbc.ini, owned by the tests
    Owner userOwner;   // user.ini
    mode_t userMode;
    const char* unixodbc[3]; // all, -u, -s
    const char* iodbc[3];
};

// What each scope lists of the sample, brief: the user sources, the system
// ones, both as unixODBC gives them, and both in iODBC's name order.
constexpr const char* user = "notes\nshared\n";
constexpr const char* system = "books\nledger\nshared\n";
constexpr const char* both = "notes\nshared\nbooks\nledger\n";
constexpr const char* byName = "books\nledger\nnotes\nshared\n";

// unixODBC drops every user source from the default scope when the user
// file is not writable by the user, and says nothing; -u still lists them.
// An unreadable system file costs the system sources alone. iODBC asks no
// write access.
const AccessCase accessCases[] = {
    {"OwnWritable", 0644, Owner::Runner, 0644, {both, user, system}, {byName, user, system}},
    {"OwnReadOnly", 0644, Owner::Runner, 0444, {system, user, system}, {byName, user, system}},
    {"OthersReadOnly", 0644, Owner::Other, 0644, {system, user, system}, {byName, user, system}},
    {"OthersWritable", 0644, Owner::Other, 0666, {both, user, system}, {byName, user, system}},
    {"SystemUnreadableOwnWritable", 0, Owner::Runner, 0644, {user, user, ""}, {user, user, ""}},
    {"SystemUnreadableOwnReadOnly", 0, Owner::Runner, 0444, {"", user, ""}, {user, user, ""}},
    {"SystemUnreadableOthersReadOnly", 0, Owner::Other, 0644, {"", user, ""}, {user, user, ""}},
    {"SystemUnreadableOthersWritable", 0, Owner::Other, 0666, {user, user, ""}, {user, user, ""}},
};

class FileAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(FileAccess, DecidesWhatIsListed) {
    const AccessCase& c = GetParam();
    if (target().windows)
        GTEST_SKIP() << "the file modes are the host's";
    if (c.userOwner == Owner::Other && !runsAsOtherAccount())
        GTEST_SKIP() << "a file of another account needs root to set up";
    unsigned uid = 0, gid = 0;
    ASSERT_TRUE(runnerAccount(&uid, &gid)) << "no account nobody to run the tool as";
    // A folder that the tool's account can reach, with every mode set here.
    TempDir dir(true);
    writeConfiguration(dir, sample);
    ASSERT_EQ(chmod(dir.file("odbc.ini").c_str(), c.systemMode), 0);
    ASSERT_EQ(chmod(dir.file("user.ini").c_str(), c.userMode), 0);
    if (c.userOwner == Owner::Runner) {
        ASSERT_EQ(chown(dir.file("user.ini").c_str(), uid, gid), 0);
    }
    RunOptions options;
    options.unprivileged = true;
    const std::vector<std::string> scopes[] = {{"-b"}, {"-b", "-u"}, {"-b", "-s"}};
    for (int i = 0; i < 3; ++i) {
        ProcessResult result = runWithIni(dir.path, scopes[i], options);
        EXPECT_EQ(result.out, target().iodbc ? c.iodbc[i] : c.unixodbc[i]) << scopes[i].back();
        EXPECT_EQ(result.err, titleNotice());
        EXPECT_EQ(result.exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FileAccess, testing::ValuesIn(accessCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string numbered(const char* prefix, int number) {
    char text[32];
    snprintf(text, sizeof text, "%s%05d", prefix, number);
    return text;
}

// unixODBC reports drivers only while their names fill about 1 KB: 146 of
// these. iODBC reports 512, Wine's odbc32 reading the registry all 600; the
// tool keeps 511.
TEST_F(RealDriverManager, DriverListLimits) {
    if (target().memcheck)
        GTEST_SKIP() << "the driver manager's limit, and slow under memcheck";
    Configuration c;
    for (int i = 1; i <= 600; ++i)
        c.drivers.push_back({numbered("D", i), "lib.so"});
    c.system = {{"early", numbered("D", 146)},
                {"middle", numbered("D", 147)},
                {"last", numbered("D", 511)},
                {"beyond", numbered("D", 512)}};
    ProcessResult result = run(c, {"-b"});
    EXPECT_EQ(result.out,
              lineEnds(expected("early\n", "early\nlast\nmiddle\n", "early\nlast\nmiddle\n")));
    EXPECT_EQ(result.exitCode, 0);
}

// Both stop reporting data sources once their names fill about 4 KB: of 30
// system sources of 200 characters, each reports the first 20. Wine's odbc32
// reading the registry reports all 30.
TEST_F(RealDriverManager, DataSourceListLimits) {
    if (target().memcheck)
        GTEST_SKIP() << "the driver manager's limit, and slow under memcheck";
    Configuration c{realDrivers, {}, {}};
    for (int i = 1; i <= 30; ++i)
        c.system.push_back({numbered("source", i) + std::string(189, 'x'), "SQLite3"});
    ProcessResult result = run(c, {"-b"});
    std::string listed;
    for (int i = 1; i <= (odbc32ReadsRegistry() ? 30 : 20); ++i)
        listed += numbered("source", i) + std::string(189, 'x') + "\n";
    EXPECT_EQ(result.out, lineEnds(listed));
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
