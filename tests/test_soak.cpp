// Long use: many dialogs in one process, each with its own host data and
// the person's actions, must each behave and together not grow the process.
#include "rig.h"
#include "scenario.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const int kDialogs = 200;
const long kMiB = 1024 * 1024;

struct SoakCase {
    const char *what;
    bool reopen;  // the library closed and opened again between dialogs
};

// A host may also close the library after each dialog and open it again
// for the next.
const std::vector<SoakCase> kSoaks = {
    { "opened once", false },
    { "closed and reopened between dialogs", true },
};

class TwoHundredDialogsInOneProcess : public ::testing::TestWithParam<SoakCase> {};

TEST_P(TwoHundredDialogsInOneProcess, EachBehaveAndTogetherDoNotGrowIt)
{
    const bool reopen = GetParam().reopen;
    Transcript run = RunChild([reopen] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        for (int i = 1; i <= kDialogs; i++) {
            PlayScenario(MakeScenario(i));
            OpenDialog(lib);
            if (i == 10 || i == kDialogs)
                Fact("rss." + std::to_string(i), std::to_string(ResidentBytes()));
            if (reopen) {
                Fact("closed", std::to_string(dlclose(lib.handle)));
                lib = OpenLibrary();
                RegisterHost(lib);
            }
        }
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    if (reopen) {
        EXPECT_EQ(run.Fact("closed"), "0");
    }

    std::vector<Lines> dialogs = CallsPerDialog(run.calls);
    ASSERT_EQ(dialogs.size(), (size_t) kDialogs);
    VelquinResolution fallback = { 640, 480 };
    for (int i = 1; i <= kDialogs; i++)
        EXPECT_EQ(dialogs[i - 1], ExpectedOutcome(MakeScenario(i), &fallback).calls)
            << "dialog " << i;

    long after10 = std::stol(run.Fact("rss.10")), after200 = std::stol(run.Fact("rss.200"));
    printf("%s: resident memory after dialog 10: %ld KiB, after dialog %d: %ld KiB\n",
           reopen ? "reopened" : "opened once", after10 / 1024, kDialogs, after200 / 1024);
#ifndef SELECTOR_SANITIZE
    // (The address sanitizer holds freed memory back on purpose.)
    EXPECT_LE(after200 - after10, 2 * kMiB);
#endif
}

INSTANTIATE_TEST_SUITE_P(Soak, TwoHundredDialogsInOneProcess, ::testing::ValuesIn(kSoaks),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
