// Host data and the person's actions made from a seed, and what the library must do
// with them: the dialogs of the soak, the memory check and the randomized
// test all come from here.
#pragma once

#include "host.h"

#include <stdint.h>

struct Action {
    enum Kind { ResolutionCursor, QualityCursor, Activate, ToggleBox, ShowTab } kind;
    int row = 0;           // the row, or the tab of ShowTab
    int column = -1;       // Activate: the column, -1 for none
    bool changes = false;  // Activate: the host reports a new binding
};

struct Scenario {
    uint32_t seed = 0;
    std::vector<Axis> axes;
    std::vector<VelquinResolution> resolutions;
    VelquinResolution current = { 0, 0 };
    bool windowed = false;
    std::vector<std::string> qualityNames;
    int32_t currentQuality = 0;
    std::vector<Action> actions;  // in order, then OK
};

Scenario MakeScenario(uint32_t seed);

// Child side: sets up `host` for the scenario and starts the script that
// waits for its dialog, acts, lets `beforeOK` report, and presses OK.
void PlayScenario(const Scenario &scenario, std::function<void()> beforeOK = {});

// What the library must make of a scenario.  `fallback` is the resolution
// that OK hands back without a cursor or entries: 640 x 480 in the first
// dialog of a process, then whatever the previous dialog left; it is
// updated for the next dialog.
struct Outcome {
    Lines calls;  // every host call of the dialog, "Result 1" last
    std::vector<Axis> axes;  // the input rows after the actions
    std::string resolutionRows, qualityRows;  // RowTexts of the two lists
    int resolutionCursor = -1, qualityCursor = -1;  // at OK
};
Outcome ExpectedOutcome(const Scenario &scenario, VelquinResolution *fallback);

// Splits a transcript's calls into one list per dialog, each ending with
// its "Result" line.
std::vector<Lines> CallsPerDialog(const Lines &calls);

// Resident memory of this process, in bytes.
long ResidentBytes();
