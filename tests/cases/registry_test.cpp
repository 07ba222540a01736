// The Windows builds against a driver manager that reads the registry, with
// entries written into the 32-bit and the 64-bit view of a Wine prefix: the
// split that the two builds exist for. HKLM\SOFTWARE has a view for each
// word size; HKCU\Software is the same for both.
#include <gtest/gtest.h>

#include "tool.h"

namespace {

const char* const drivers = "HKLM\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
const char* const systemSources = "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char* const userSources = "HKCU\\Software\\ODBC\\ODBC.INI\\ODBC Data Sources";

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

// Leaves the prefix's ODBC keys holding `values` alone.
void writeRegistry(const std::vector<Value>& values) {
    for (int view : {32, 64})
        reg({"delete", "HKLM\\SOFTWARE\\ODBC", "/f"}, view);
    reg({"delete", "HKCU\\Software\\ODBC", "/f"}, 64);
    for (const Value& v : values) {
        ProcessResult added = reg({"add", v.key, "/v", v.name, "/d", v.data, "/f"}, v.view);
        ASSERT_EQ(added.exitCode, 0) << v.key << "\\" << v.name << ": " << added.err;
    }
}

struct RegistryCase {
    const char* name;
    std::vector<Value> values;
    std::vector<std::string> args;
    const char* listed32;
    const char* listed64;
};

const RegistryCase cases[] = {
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
     "csv64\n"},
    // Each build sees the source or the driver, never both.
    {"SystemSourceInTheOtherView",
     {{64, drivers, "Oracle 19", "Installed"}, {32, systemSources, "ledger", "Oracle 19"}},
     {},
     "",
     ""},
    // Only a driver whose entry says "Installed" is one.
    {"DriverNotInstalled",
     {{32, drivers, "Text", "Removed"},
      {64, drivers, "Text", "Removed"},
      {32, userSources, "notes", "Text"}},
     {},
     "",
     ""},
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

INSTANTIATE_TEST_SUITE_P(Cases, Registry, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
