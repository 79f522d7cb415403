// Hosts and persons made at random from a seed, many dialogs in one process:
// one row per entry and per axis, the host's call order, and only loaded
// rows' positions or the documented fallbacks handed back.
//
// The suite always tries the same seeds, so that a run passes or fails the
// same way every time; SELECTOR_SEED=random tries fresh ones.  The seed is
// printed; to replay a run:
//   SELECTOR_SEED=<seed> [SELECTOR_DIALOGS=<n>] tests/test_random_host
#include "rig.h"
#include "scenario.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>

namespace {

std::string Column(const std::vector<Axis> &axes, std::string Axis::*field)
{
    std::string texts;
    for (size_t i = 0; i < axes.size(); i++)
        texts += (i ? "|" : "") + axes[i].*field;
    return texts;
}

std::string Counts(size_t axes, size_t resolutions, size_t levels)
{
    return std::to_string(axes) + " " + std::to_string(resolutions) + " " + std::to_string(levels);
}

// Child side: what dialog `k` shows just before OK.
void ReportDialog(int k)
{
    const std::string key = std::to_string(k) + ".";
    GtkTreeView *input = View(INPUT_LIST_ID);
    Fact(key + "counts", Counts(RowCount(input), RowCount(View(RESOLUTION_LIST_ID)),
                                RowCount(View(QUALITY_LIST_ID))));
    Fact(key + "names", RowTexts(input, 0));
    Fact(key + "primary", RowTexts(input, 1));
    Fact(key + "secondary", RowTexts(input, 2));
    Fact(key + "resolutions", RowTexts(View(RESOLUTION_LIST_ID)));
    Fact(key + "levels", RowTexts(View(QUALITY_LIST_ID)));
    Fact(key + "cursors", std::to_string(CursorRow(View(RESOLUTION_LIST_ID))) + " " +
                              std::to_string(CursorRow(View(QUALITY_LIST_ID))));
}

uint32_t FromEnvironment(const char *name, uint32_t otherwise)
{
    const char *value = getenv(name);
    if (value && strcmp(value, "random") == 0)
        return std::random_device()();
    return value && *value ? (uint32_t) strtoul(value, nullptr, 0) : otherwise;
}

TEST(RandomHost, SeededHostsAndPersonsKeepTheInvariants)
{
    const uint32_t seed = FromEnvironment("SELECTOR_SEED", 20261222);
    const int dialogs = (int) FromEnvironment("SELECTOR_DIALOGS", 500);
    const std::string replay =
        "SELECTOR_SEED=" + std::to_string(seed) + " SELECTOR_DIALOGS=" + std::to_string(dialogs);
    printf("random hosts: %d dialogs from seed %u (replay: %s)\n", dialogs, seed, replay.c_str());

    Transcript run = RunChild([&] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        for (int k = 0; k < dialogs; k++) {
            PlayScenario(MakeScenario(seed + k), [k] { ReportDialog(k); });
            OpenDialog(lib);
        }
    });
    std::vector<Lines> calls = CallsPerDialog(run.calls);
    VelquinResolution fallback = { 640, 480 };
    for (int k = 0; k < dialogs; k++) {
        const Scenario s = MakeScenario(seed + k);
        const std::string where = "dialog " + std::to_string(k) + " (scenario seed " +
                                  std::to_string(s.seed) + "); replay with " + replay;
        ASSERT_LT((size_t) k, calls.size()) << "the child ended in " << where << ", status "
                                            << run.status << "\n" << run.errors.substr(0, 3000);
        const Outcome want = ExpectedOutcome(s, &fallback);
        const std::string key = std::to_string(k) + ".";
        // One dialog's findings at once, then stop: later dialogs inherit
        // its state and would only repeat the fault.
        bool good = true;
        auto check = [&](const std::string &what, const std::string &got, const std::string &wanted) {
            if (got != wanted) {
                ADD_FAILURE() << what << " in " << where << "\n  got:  " << got << "\n  want: " << wanted;
                good = false;
            }
        };
        std::string gotCalls, wantCalls;
        for (const std::string &call : calls[k])
            gotCalls += call + "; ";
        for (const std::string &call : want.calls)
            wantCalls += call + "; ";
        check("host calls", gotCalls, wantCalls);
        check("rows per axis, resolution and level", run.Fact(key + "counts"),
              Counts(s.axes.size(), s.resolutions.size(), s.qualityNames.size()));
        check("axis names", run.Fact(key + "names"), Column(want.axes, &Axis::name));
        check("primary bindings", run.Fact(key + "primary"), Column(want.axes, &Axis::primary));
        check("secondary bindings", run.Fact(key + "secondary"), Column(want.axes, &Axis::secondary));
        check("resolution rows", run.Fact(key + "resolutions"), want.resolutionRows);
        check("quality rows", run.Fact(key + "levels"), want.qualityRows);
        check("cursors at OK", run.Fact(key + "cursors"),
              std::to_string(want.resolutionCursor) + " " + std::to_string(want.qualityCursor));
        if (!good)
            break;
    }
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
}

}  // namespace
