/*
 * Makes random dialog sessions from a seed, plays them against the library and predicts what the
 * library must do. MakeScenario draws the host's settings and a list of actions; PlayScenario
 * loads them into the shared host and runs the actions as script steps, ending with OK.
 * ExpectedOutcome walks the same actions without the library and lists the host calls and rows to
 * compare with. Both sides number the axis activations from 0 and name new bindings through
 * Rebound, so they must count alike.
 */
#include "scenario.h"

#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <random>

// ---- Making a scenario -----------------------------------------------------------

namespace {

// Raw engine output only: the standard fixes it, so a seed replays the same
// everywhere (the distributions are left to each library).
struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    // Gives 0 to n - 1. For n of 0 or less it gives 0 without drawing from the engine.
    int Below(int n) { return n <= 0 ? 0 : (int) (engine() % (uint32_t) n); }
    bool Chance(int percent) { return Below(100) < percent; }
    // The vector must not be empty, since Below would still give index 0.
    template <typename T> const T &Pick(const std::vector<T> &from) { return from[Below(from.size())]; }
};

const std::vector<std::string> kNames = {
    "Horizontal", "Vertical", "Fire1", "Jump", " ", "<b>Bold</b>", "a & b", "Ünïcødé", "日本語",
    std::string(300, 'w'),
};
const std::vector<std::string> kBindings = {
    "", "a", "left ctrl", "mouse 0", "joystick button 3", "<i>", "ß", std::string(200, 'k'),
};
// "Same" stands here twice and Pick may repeat any entry, so levels can be told apart only by row
// number.
const std::vector<std::string> kLevels = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic", "", "Same", "Same", "<u>Ultra</u>",
};
const std::vector<int32_t> kWidths = { 640, 800, 1024, 1280, 1920, 0, -1, INT_MAX, INT_MIN };
const std::vector<int32_t> kHeights = { 480, 600, 768, 1024, 1080, 0, -1, INT_MAX, INT_MIN };

Action MakeAction(Random &random, const Scenario &s)
{
    Action action;
    for (;;) {
        // The 5 is the number of kinds handled below, whose values must run from 0 to 4. When a
        // kind needs a list that is empty, continue goes back to draw another; the loop can end
        // even with no lists, because ToggleBox and ShowTab need none.
        action.kind = (Action::Kind) random.Below(5);
        switch (action.kind) {
        case Action::ResolutionCursor:
            if (s.resolutions.empty())
                continue;
            action.row = random.Below(s.resolutions.size());
            return action;
        case Action::QualityCursor:
            if (s.qualityNames.empty())
                continue;
            action.row = random.Below(s.qualityNames.size());
            return action;
        case Action::Activate:
            if (s.axes.empty())
                continue;
            action.row = random.Below(s.axes.size());
            // Gives -1 to 2. ExpectedOutcome treats column 2 apart from the others.
            action.column = random.Below(4) - 1;
            action.changes = random.Chance(50);
            return action;
        case Action::ToggleBox:
            return action;
        case Action::ShowTab:
            action.row = random.Below(2);
            return action;
        }
    }
}

}  // namespace

Scenario MakeScenario(uint32_t seed)
{
    // All draws come from this one engine, so adding, removing or reordering a draw changes what
    // every later one gives for the same seed.
    Random random(seed);
    Scenario s;

    s.seed = seed;
    // In 15 of 100 cases the list is empty, otherwise it has 1 to 12 entries. The count is drawn
    // once, before the loop, and the braces fix the order of the three picks from left to right.
    for (int i = random.Chance(15) ? 0 : 1 + random.Below(12); i > 0; i--)
        s.axes.push_back({ random.Pick(kNames), random.Pick(kBindings), random.Pick(kBindings) });
    for (int i = random.Chance(15) ? 0 : 1 + random.Below(12); i > 0; i--)
        s.resolutions.push_back({ random.Pick(kWidths), random.Pick(kHeights) });
    // The current resolution is often one of the list, but may also be one that the list lacks.
    s.current = !s.resolutions.empty() && random.Chance(60)
                    ? random.Pick(s.resolutions)
                    : VelquinResolution{ random.Pick(kWidths), random.Pick(kHeights) };
    s.windowed = random.Chance(50);
    for (int i = random.Chance(15) ? 0 : 1 + random.Below(6); i > 0; i--)
        s.qualityNames.push_back(random.Pick(kLevels));
    // Mostly a level from one below the first to one past the last: with 4 names, Below(6) - 1
    // gives -1 to 4. One time in ten it is an extreme integer instead.
    s.currentQuality = random.Chance(10) ? (random.Chance(50) ? INT_MIN : INT_MAX)
                                         : random.Below(s.qualityNames.size() + 2) - 1;
    // The actions come last because MakeAction picks rows from the lists filled above.
    for (int i = random.Below(7); i > 0; i--)
        s.actions.push_back(MakeAction(random, s));
    return s;
}

// ---- Playing it in the child -----------------------------------------------------

static std::string Rebound(int activation)
{
    return "rebound " + std::to_string(activation);
}

// The scenario's Activate actions in script order, and the position of the one that the next
// ConfigureAxis callback belongs to.
static std::vector<Action> playingActivations;
static size_t nextActivation;

static VelquinBool ConfigureScenarioAxis(int32_t index, VelquinBool)
{
    // at() throws if the library asks more often than the scenario activates a row, instead of
    // reading past the end.
    const Action &action = playingActivations.at(nextActivation);
    if (action.changes)
        host.axes.at(index).primary = Rebound(nextActivation);
    nextActivation++;
    return action.changes;
}

static void Perform(const Action &action)
{
    switch (action.kind) {
    case Action::ResolutionCursor:
        SetCursor(View(RESOLUTION_LIST_ID), action.row);
        break;
    case Action::QualityCursor:
        SetCursor(View(QUALITY_LIST_ID), action.row);
        break;
    case Action::Activate:
        ActivateRow(INPUT_LIST_ID, action.row, action.column);
        break;
    case Action::ToggleBox:
        gtk_button_clicked(GTK_BUTTON(Widget(WINDOWED_BUTTON_ID)));
        break;
    case Action::ShowTab:
        ShowTab(action.row);
        break;
    }
}

void PlayScenario(const Scenario &scenario, std::function<void()> beforeOK)
{
    // Starts from a fresh host, so that nothing of a scenario played earlier in this process
    // remains.
    host = Host();
    host.axes = scenario.axes;
    host.resolutions = scenario.resolutions;
    host.currentWidth = scenario.current.width;
    host.currentHeight = scenario.current.height;
    host.windowed = scenario.windowed;
    host.qualityNames = scenario.qualityNames;
    host.currentQuality = scenario.currentQuality;
    host.configureAxis = ConfigureScenarioAxis;

    playingActivations.clear();
    for (const Action &action : scenario.actions)
        if (action.kind == Action::Activate)
            playingActivations.push_back(action);
    nextActivation = 0;

    std::vector<Step> steps = { WaitForDialog() };
    // Each step keeps its own copy of the action, as it runs later, from RunScript.
    for (const Action &action : scenario.actions)
        steps.push_back(Do([action] { Perform(action); }));
    steps.push_back(Do([beforeOK] {
        if (beforeOK)
            beforeOK();
        Click(OK_BUTTON_ID);
    }));
    RunScript(steps);
}

// ---- What the library must do ------------------------------------------------------

static std::string ResolutionText(const VelquinResolution &entry)
{
    return std::to_string(entry.width) + " x " + std::to_string(entry.height);
}

static std::string Joined(const std::vector<std::string> &texts)
{
    std::string joined;
    for (size_t i = 0; i < texts.size(); i++)
        joined += (i ? "|" : "") + texts[i];
    return joined;
}

static bool Same(const VelquinResolution &a, const VelquinResolution &b)
{
    return a.width == b.width && a.height == b.height;
}

// Sets fallback only when there are resolutions. For an empty list the caller must fill it in
// beforehand, as it is then what SetSelectedResolution is expected to get.
Outcome ExpectedOutcome(const Scenario &s, VelquinResolution *fallback)
{
    Outcome out;
    bool windowed = false;
    int activation = 0;

    // Expects one call more than there are axes: three axes give the indexes 0 to 3.
    for (size_t i = 0; i <= s.axes.size(); i++)
        out.calls.push_back("GetAxisDescription " + std::to_string(i));
    out.calls.push_back("GetResolutions");
    // Without resolutions the selected one is never asked for, so windowed starts as false
    // whatever the scenario says.
    if (!s.resolutions.empty()) {
        out.calls.push_back("GetSelectedResolution");
        windowed = s.windowed;
        *fallback = s.resolutions[0];
        // A current resolution that is not in the list leaves the first entry as the fallback.
        for (const VelquinResolution &entry : s.resolutions)
            if (Same(entry, s.current))
                *fallback = entry;
    }
    out.calls.push_back("GetQualityLevels");
    if (!s.qualityNames.empty())
        out.calls.push_back("GetSelectedQualityLevel");

    out.axes = s.axes;
    for (const Action &action : s.actions) {
        switch (action.kind) {
        case Action::ResolutionCursor:
            out.resolutionCursor = action.row;
            break;
        case Action::QualityCursor:
            out.qualityCursor = action.row;
            break;
        case Action::Activate:
            // Activating row 1 in column 2 gives "ConfigureAxis 1 1"; any other column, -1
            // included, ends in 0.
            out.calls.push_back("ConfigureAxis " + std::to_string(action.row) +
                                (action.column == 2 ? " 1" : " 0"));
            if (action.changes) {
                out.calls.push_back("GetAxisDescription " + std::to_string(action.row));
                out.axes[action.row].primary = Rebound(activation);
            }
            // Counts activations that change nothing too, in step with nextActivation.
            activation++;
            break;
        case Action::ToggleBox:
            windowed = !windowed;
            break;
        case Action::ShowTab:
            break;
        }
    }

    const VelquinResolution chosen =
        out.resolutionCursor >= 0 ? s.resolutions[out.resolutionCursor] : *fallback;
    out.calls.push_back("SetSelectedResolution " + std::to_string(chosen.width) + " " +
                        std::to_string(chosen.height) + (windowed ? " 1" : " 0"));
    // The level is reported only if an action moved the cursor; the scenario's current level plays
    // no part.
    if (out.qualityCursor >= 0)
        out.calls.push_back("SetSelectedQualityLevel " + std::to_string(out.qualityCursor));
    out.calls.push_back("Result 1");

    std::vector<std::string> rows;
    for (const VelquinResolution &entry : s.resolutions)
        rows.push_back(ResolutionText(entry));
    out.resolutionRows = Joined(rows);
    out.qualityRows = Joined(s.qualityNames);
    return out;
}

std::vector<Lines> CallsPerDialog(const Lines &calls)
{
    // Begins with one empty dialog, so that back() is valid from the first call on.
    std::vector<Lines> dialogs(1);
    for (const std::string &call : calls) {
        dialogs.back().push_back(call);
        // Searching back from position 0 can match only at the start, so this tests for a prefix.
        if (call.rfind("Result", 0) == 0)
            dialogs.emplace_back();
    }
    // A finished last dialog leaves an empty list behind, which goes. An unfinished one stays: A,
    // Result 1, B gives two dialogs, the second holding just B.
    if (dialogs.back().empty())
        dialogs.pop_back();
    return dialogs;
}

long ResidentBytes()
{
    long size = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm) {
        // The second number is the resident size in pages, hence the page size below. If it can't
        // be read, the result is 0.
        if (fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
