// The Windows builds against a driver manager that reads the registry, with
// entries written into the 32-bit and the 64-bit view of a Wine prefix: the
// split that the two builds exist for. HKLM\SOFTWARE has a view for each
// word size; HKCU\Software is the same for both. Each case runs against the
// tests' own stand-in, and against Wine's own odbc32 where that reads the
// registry; where the two differ, the case says what each lists.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

const char* const drivers = "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
const char* const systemSources = "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char* const userSources = "HKCU\\Software\\ODBC\\ODBC.INI\\ODBC Data Sources";
const std::string longNameText(300, 'n');
const char* const longName = longNameText.c_str();
const std::string cutLongNameText = "notes\n" + std::string(254, 'n') + "\nzz\n";
const char* const cutLongName = cutLongNameText.c_str();

struct Value {
    int view; // 32 or 64
    const char* key;
    const char* name;
    const char* data;
};

ProcessResult reg(const std::vector<std::string>& args, int view) {
    ProcessRequest request;
    request.argv = target().launcher;
    request.argv.push_back("reg");
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.argv.push_back(view == 32 ? "/reg:32" : "/reg:64");
    request.setEnv = {{"WINEPREFIX", target().winePrefix}, {"WINEDEBUG", "-all"}};
    return runProcess(request);
}

// Leaves the prefix's ODBC keys holding `values` alone: emptied by the
// script that writes ini files into them, given none.
void writeRegistry(const std::vector<Value>& values) {
    TempDir none;
    ProcessRequest empty;
    empty.argv = {"sh", target().iniRegistry, target().winePrefix, none.path};
    ProcessResult emptied = runProcess(empty);
    ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
    for (const Value& v : values) {
        ProcessResult added = reg({"add", v.key, "/v", v.name, "/d", v.data, "/f"}, v.view);
        // reg says what went wrong on its standard output.
        ASSERT_EQ(added.exitCode, 0) << v.key << "\\" << v.name << ": " << added.out << added.err;
    }
}

struct RegistryCase {
    const char* name;
    std::vector<Value> values;
    std::vector<std::string> args;
    const char* listed32; // by the stand-in
    const char* listed64;
    const char* wine32 = nullptr; // by Wine's odbc32, where not the same
    const char* wine64 = nullptr;
};

// One driver in each view alone and one in both, with a system source for
// each in each view and a user source for each: what each build lists of it
// is the table in doc/driver-managers.md.
const std::vector<Value> everyView = {
    {64, drivers, "Only64", "Installed"},        {32, drivers, "Only32", "Installed"},
    {32, drivers, "Both", "Installed"},          {64, drivers, "Both", "Installed"},
    {64, systemSources, "s64-both", "Both"},     {64, systemSources, "s64-only32", "Only32"},
    {64, systemSources, "s64-only64", "Only64"}, {32, systemSources, "s32-both", "Both"},
    {32, systemSources, "s32-only32", "Only32"}, {32, systemSources, "s32-only64", "Only64"},
    {64, userSources, "u-both", "Both"},         {64, userSources, "u-only32", "Only32"},
    {64, userSources, "u-only64", "Only64"},
};

const RegistryCase cases[] = {
    {"EveryView",
     everyView,
     {"-b"},
     "u-both\nu-only32\ns32-both\ns32-only32\n",
     "u-both\nu-only64\ns64-both\ns64-only64\n"},
    // Wine's odbc32 answers SQL_FETCH_FIRST_SYSTEM and SQL_FETCH_FIRST_USER
    // with SQL_ERROR, so -s and -u list nothing there.
    {"EveryViewSystem",
     everyView,
     {"-s", "-b"},
     "s32-both\ns32-only32\n",
     "s64-both\ns64-only64\n",
     "",
     ""},
    {"EveryViewUser", everyView, {"-u", "-b"}, "u-both\nu-only32\n", "u-both\nu-only64\n", "", ""},
    {"DriverFor32BitOnly",
     {{32, drivers, "Access 97", "Installed"},
      {32, systemSources, "orders", "Access 97"},
      {64, userSources, "notes", "Access 97"}},
     {},
     "notes\tAccess 97\norders\tAccess 97\n",
     ""},
    {"DriverFor64BitOnly",
     {{64, drivers, "SQL Native", "Installed"},
      {64, systemSources, "orders", "SQL Native"},
      {64, userSources, "notes", "sql native"}},
     {},
     "",
     "notes\tsql native\norders\tSQL Native\n"},
    {"DriverInBothViews",
     {{32, drivers, "Text", "Installed"},
      {64, drivers, "Text", "Installed"},
      {32, systemSources, "csv32", "Text"},
      {64, systemSources, "csv64", "Text"},
      {32, userSources, "notes", "Text"}},
     {},
     "notes\tText\ncsv32\tText\n",
     "notes\tText\ncsv64\tText\n"},
    {"DriverInBothViewsSystemOnly",
     {{32, drivers, "Text", "Installed"},
      {64, drivers, "Text", "Installed"},
      {32, systemSources, "csv32", "Text"},
      {64, systemSources, "csv64", "Text"},
      {32, userSources, "notes", "Text"}},
     {"-s", "-b"},
     "csv32\n",
     "csv64\n",
     "",
     ""},
    // Each build sees the source or the driver, never both.
    {"SystemSourceInTheOtherView",
     {{64, drivers, "Oracle 19", "Installed"}, {32, systemSources, "ledger", "Oracle 19"}},
     {},
     "",
     ""},
    // Only a driver whose entry says "Installed" is one, as the ODBC
    // documentation lays the list out; Wine's odbc32 takes any value there.
    {"DriverNotInstalled",
     {{32, drivers, "Text", "Removed"},
      {64, drivers, "Text", "Removed"},
      {32, userSources, "notes", "Text"}},
     {},
     "",
     "",
     "notes\tText\n",
     "notes\tText\n"},
    // A user and a system source of one name are both listed, by either.
    {"SameNameUserAndSystem",
     {{32, drivers, "Text", "Installed"},
      {64, drivers, "Text", "Installed"},
      {32, systemSources, "shared", "Text"},
      {64, systemSources, "shared", "Text"},
      {64, userSources, "shared", "Text"}},
     {"-b"},
     "shared\nshared\n",
     "shared\nshared\n"},
    // The stand-in cuts a name that does not fit to 254 characters, with
    // SQL_SUCCESS_WITH_INFO, as SQLDataSources is documented to; Wine's
    // odbc32 ends the list there.
    {"LongName",
     {{32, drivers, "Text", "Installed"},
      {64, drivers, "Text", "Installed"},
      {32, systemSources, longName, "Text"},
      {64, systemSources, longName, "Text"},
      {32, systemSources, "zz", "Text"},
      {64, systemSources, "zz", "Text"},
      {64, userSources, "notes", "Text"}},
     {"-b"},
     cutLongName,
     cutLongName,
     "notes\n",
     "notes\n"},
};

class Registry : public testing::TestWithParam<RegistryCase> {};

TEST_P(Registry, ListsWhatThisViewHolds) {
    const RegistryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeRegistry(c.values));
    RunOptions options;
    options.env = {{"WINEDLLOVERRIDES", "odbc32=n"}};
    ProcessResult result = runTool(c.args, options);
    EXPECT_EQ(result.out, lineEnds(target().wordBits == 32 ? c.listed32 : c.listed64));
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

// Wine's odbc32 copies unixODBC's lists into the registry as it loads:
// pointed at an empty folder, it has none to copy.
TEST_P(Registry, WineOdbc32Lists) {
    if (!odbc32ReadsRegistry())
        GTEST_SKIP() << "this Wine's odbc32 hands every call to unixODBC and reads no registry";
    const RegistryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeRegistry(c.values));
    TempDir empty;
    RunOptions options;
    options.env = {{"WINEDLLOVERRIDES", "odbc32=b"},
                   {"ODBCSYSINI", empty.path},
                   {"ODBCINI", empty.file("user.ini")}};
    ProcessResult result = runTool(c.args, options);
    const char* wine = target().wordBits == 32 ? c.wine32 : c.wine64;
    const char* standIn = target().wordBits == 32 ? c.listed32 : c.listed64;
    EXPECT_EQ(result.out, lineEnds(wine ? wine : standIn));
    EXPECT_EQ(result.err, titleNotice());
    EXPECT_EQ(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Registry, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
