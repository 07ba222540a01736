// A model-based test of the listing: random driver managers (driver lists,
// user and system data sources, failures at random calls), run through the
// fake driver manager, and the tool's output compared with what a short
// model of the listing rules computes from the same scenario.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <sstream>

#include "tool.h"

namespace {

struct Source {
    std::string name, driver;
};

struct Driver {
    std::string description;
    int attributeLength;
};

struct Forced {
    long call;
    int result;
};

struct Scenario {
    std::vector<Driver> drivers;
    std::vector<Source> user, system;
    std::vector<Forced> driverResults, sourceResults;
    int scope = 0; // 0 both, 1 user, 2 system
    bool brief = false;
    bool overfill = false; // texts too long fill the buffer with no NUL, as in iODBC
};

std::string fixtureOf(const Scenario& s) {
    std::string text = s.overfill ? "overfill\n" : "";
    for (const Driver& d : s.drivers)
        text += "driver\t" + d.description + "\t" + std::string(d.attributeLength, 'a') + "\n";
    for (const Source& u : s.user)
        text += "user\t" + u.name + "\t" + u.driver + "\n";
    for (const Source& y : s.system)
        text += "system\t" + y.name + "\t" + y.driver + "\n";
    for (const Forced& f : s.driverResults)
        text += "result\tSQLDrivers\t" + std::to_string(f.call) + "\t" + std::to_string(f.result) +
                "\n";
    for (const Forced& f : s.sourceResults)
        text += "result\tSQLDataSources\t" + std::to_string(f.call) + "\t" +
                std::to_string(f.result) + "\n";
    return text;
}

std::vector<std::string> argsOf(const Scenario& s) {
    std::vector<std::string> args;
    if (s.brief)
        args.push_back("-b");
    if (s.scope == 1)
        args.push_back("-u");
    if (s.scope == 2)
        args.push_back("/S");
    return args;
}

// --- the model ---

std::string cut(const std::string& text) { return text.substr(0, 254); }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether call number `call` of a list ends it before it delivers.
bool endsAt(const std::vector<Forced>& forced, long call) {
    for (const Forced& f : forced)
        if (f.call == call)
            return f.result != 0 && f.result != 1;
    return false;
}

std::string expectedListing(const Scenario& s) {
    std::vector<std::string> installed;
    for (long call = 1; installed.size() < 511; ++call) {
        if (endsAt(s.driverResults, call) || installed.size() >= s.drivers.size())
            break;
        installed.push_back(cut(s.drivers[installed.size()].description));
    }
    std::vector<Source> walked;
    if (s.scope != 2)
        walked = s.user;
    if (s.scope != 1)
        walked.insert(walked.end(), s.system.begin(), s.system.end());
    std::string out;
    for (size_t i = 0; i < walked.size() && !endsAt(s.sourceResults, static_cast<long>(i) + 1);
         ++i) {
        std::string name = cut(walked[i].name), driver = cut(walked[i].driver);
        for (const std::string& d : installed)
            if (sameIgnoringCase(d, driver)) {
                out += s.brief ? name + "\n" : name + "\t" + driver + "\n";
                break;
            }
    }
    return out;
}

// --- random scenarios ---

struct Generator {
    explicit Generator(unsigned seed) : random(seed) {}
    std::mt19937 random;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int percent) { return below(100) < percent; }

    std::string text(int length) {
        static const char alphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._";
        std::string t;
        for (int i = 0; i < length; ++i)
            t += alphabet[below(sizeof alphabet - 1)];
        return t;
    }
    int length() { return chance(85) ? 1 + below(30) : 240 + below(61); }
    std::string recased(std::string t) {
        for (char& c : t)
            if (chance(30))
                c = static_cast<char>(isupper(static_cast<unsigned char>(c)) ? tolower(c)
                                                                             : toupper(c));
        return t;
    }
    int result() {
        // 256 and 257 fail although their low byte is a success.
        static const int results[] = {1, 100, -1, -2, 2, 7, 256, 257};
        return results[below(8)];
    }

    Scenario scenario() {
        Scenario s;
        std::vector<std::string> pool;
        for (int i = 1 + below(8); i > 0; --i)
            pool.push_back(text(length()));
        // Two descriptions that differ only past the 254th character.
        if (chance(20))
            pool.push_back(pool[0].size() > 254 ? pool[0].substr(0, 260) + "x" : text(300));
        int count = chance(5) ? 0 : chance(75) ? 1 + below(20) : 480 + below(221);
        for (int i = 0; i < count; ++i) {
            s.drivers.push_back({chance(30) ? recased(pool[below(pool.size())]) : text(length()),
                                 chance(10) ? 255 + below(100) : below(40)});
        }
        auto source = [&] {
            std::string driver;
            if (chance(50))
                driver = recased(pool[below(pool.size())]);
            else if (!s.drivers.empty() && chance(70))
                driver = recased(s.drivers[below(s.drivers.size())].description);
            else
                driver = text(length());
            return Source{chance(10) ? "same" : text(length()), driver};
        };
        for (int i = below(25); i > 0; --i)
            s.user.push_back(source());
        for (int i = below(25); i > 0; --i)
            s.system.push_back(source());
        if (chance(30))
            s.driverResults.push_back({1 + below(count + 2), result()});
        if (chance(30))
            s.sourceResults.push_back(
                {1 + below(static_cast<int>(s.user.size() + s.system.size()) + 2), result()});
        s.scope = below(3);
        s.brief = chance(50);
        s.overfill = chance(20);
        return s;
    }
};

bool agrees(const Scenario& s, ProcessResult* actual = nullptr) {
    RunOptions options;
    options.callLog = false;
    ToolRun run = runWithFake(fixtureOf(s), argsOf(s), options);
    if (actual)
        *actual = run.process;
    return run.process.exitCode == 0 && run.process.out == lineEnds(expectedListing(s));
}

// Drops parts of a failing scenario while it still fails.
Scenario shrink(Scenario s) {
    auto tryRemoving = [&](auto& list, auto&& also) {
        for (size_t chunk = list.size(); chunk > 0; chunk /= 2)
            for (size_t at = 0; at + chunk <= list.size();) {
                Scenario t = s;
                auto& l = also(t);
                l.erase(l.begin() + at, l.begin() + at + chunk);
                if (!agrees(t))
                    s = t;
                else
                    at += chunk;
            }
    };
    tryRemoving(
        s.drivers, [](Scenario & t) -> auto& { return t.drivers; });
    tryRemoving(
        s.user, [](Scenario & t) -> auto& { return t.user; });
    tryRemoving(
        s.system, [](Scenario & t) -> auto& { return t.system; });
    tryRemoving(
        s.driverResults, [](Scenario & t) -> auto& { return t.driverResults; });
    tryRemoving(
        s.sourceResults, [](Scenario & t) -> auto& { return t.sourceResults; });
    return s;
}

constexpr int shards = 20;
constexpr unsigned baseSeed = 20261218;

class ListingModel : public testing::TestWithParam<int> {};

// Status 0 is expected too, and standard error may tell why it is not.
std::string outcome(const ProcessResult& run) {
    std::ostringstream text;
    text << "status " << run.exitCode;
    if (run.signal)
        text << ", signal " << run.signal;
    if (run.timedOut)
        text << ", timed out";
    text << "; standard error:\n" << run.err;
    return text.str();
}

TEST_P(ListingModel, ToolAgreesWithModel) {
    int perShard = (target().modelCases + shards - 1) / shards;
    for (int i = 0; i < perShard; ++i) {
        unsigned seed = baseSeed + static_cast<unsigned>(GetParam() * 100000 + i);
        Scenario s = Generator(seed).scenario();
        ProcessResult first;
        if (agrees(s, &first))
            continue;
        // The mutation pass wants the verdict alone, not the smallest case.
        const char* shrinking = getenv("PELQUIN_MODEL_SHRINK");
        Scenario small = shrinking && std::string(shrinking) == "0" ? s : shrink(s);
        ProcessResult actual;
        bool again = agrees(small, &actual);
        std::ostringstream args;
        for (const std::string& a : argsOf(small))
            args << a << ' ';
        std::string firstOut = first.out == lineEnds(expectedListing(s))
                                   ? std::string("the listing expected; ")
                                   : "standard output:\n" + first.out;
        FAIL() << "seed " << seed << ", first run: " << firstOut << outcome(first)
               << "smallest failing scenario" << (again ? " (it agreed when run again)" : "")
               << ":\n"
               << fixtureOf(small) << "arguments: " << args.str() << "\nexpected:\n"
               << expectedListing(small) << "actual:\n"
               << actual.out << outcome(actual);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ListingModel, testing::Range(0, shards));

} // namespace
