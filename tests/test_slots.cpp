// A host that re-registers its callbacks while a dialog runs, from one of
// them or from the dialog's main loop.
#include "rig.h"

#include <gtest/gtest.h>

#include <stdio.h>

namespace {

// Stand-ins that a host swaps in while the dialog runs.
void AltGetAxisDescription(int32_t index, char *name, char *primary, char *secondary)
{
    // Lines printed with a leading @ are matched, without it, against a case's list of calls:
    // "@AltConfigureAxis 0 1" here is "AltConfigureAxis 0 1" there.
    printf("@AltGetAxisDescription %d\n", index);
    snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Rudder");
    snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "Q");
    snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "E");
}

VelquinBool AltConfigureAxis(int32_t index, VelquinBool secondary)
{
    printf("@AltConfigureAxis %d %d\n", index, secondary);
    // Reports a change, which makes the dialog ask for the axis's texts again: in the swapped case
    // AltGetAxisDescription 0 follows at once.
    return 1;
}

const VelquinResolutionList *AltGetResolutions()
{
    printf("@AltGetResolutions\n");
    return nullptr;
}

void AltGetSelectedResolution(int32_t *, int32_t *, VelquinBool *)
{
    printf("@AltGetSelectedResolution\n");
}

void AltSetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    printf("@AltSetSelectedResolution %d %d %d\n", width, height, windowed);
}

const VelquinStringList *AltGetQualityLevels()
{
    printf("@AltGetQualityLevels\n");
    return nullptr;
}

int32_t AltGetSelectedQualityLevel()
{
    printf("@AltGetSelectedQualityLevel\n");
    return 0;
}

void AltSetSelectedQualityLevel(int32_t level)
{
    printf("@AltSetSelectedQualityLevel %d\n", level);
}

void EmptyEverySlot(const Library &lib)
{
    // Printed before the slots change, so that the transcript shows which calls came before the
    // emptying and which after.
    printf("@Emptied\n");
    lib.setup(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void SwapInOtherCallbacks(const Library &lib)
{
    printf("@Swapped\n");
    lib.setup(AltGetAxisDescription, AltConfigureAxis, AltGetResolutions,
              AltGetSelectedResolution, AltSetSelectedResolution, AltGetQualityLevels,
              AltGetSelectedQualityLevel, AltSetSelectedQualityLevel);
}

struct ReRegistrationCase {
    const char *name;
    // Sets up the host (which may re-register from its callbacks) and
    // returns the steps run while the dialog is shown, before OK.
    std::function<std::vector<Step>(const Library &)> play;
    Lines calls;      // every call from the dialog's start
    // The rows' texts are joined with "|", so a single name also means a list of one row.
    const char *rows; // the input list's first column at OK
};

const std::vector<ReRegistrationCase> kReRegistrations = {
    { "emptied from GetAxisDescription while the dialog is set up",
      [](const Library &lib) {
          // Captures lib by copy, since this callback runs long after play and its reference
          // parameter are gone.
          host.describeAxis = [lib](int32_t index, char *name, char *primary, char *secondary) {
              snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Throttle");
              snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "W");
              snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "Up");
              // The texts are written before the slots are emptied, so row 0 still appears as
              // "Throttle". With the slot empty no further axis is asked for, and the list ends at
              // one row.
              if (index == 0)
                  EmptyEverySlot(lib);
          };
          return std::vector<Step>{ Do([] { ActivateRow(INPUT_LIST_ID, 0, 1); }) };
      },
      { "GetAxisDescription 0", "Emptied", "Result 1" }, "Throttle" },
    { "emptied from ConfigureAxis, which reports a change",
      [](const Library &lib) {
          host.configureAxis = [lib](int32_t, VelquinBool) -> VelquinBool {
              // The slots go while the dialog is still inside this call. The 1 returned next would
              // normally lead to GetAxisDescription 0, but that slot is now empty, so the row
              // keeps "Horizontal".
              EmptyEverySlot(lib);
              return 1;
          };
          return std::vector<Step>{ Do([] { ActivateRow(INPUT_LIST_ID, 0, 2); }) };
      },
      TypicalSetupCalls({ "ConfigureAxis 0 1", "Emptied", "Result 1" }),
      "Horizontal|Vertical|Jump" },
    { "emptied from the main loop while the dialog runs",
      [](const Library &lib) {
          return std::vector<Step>{ Do([lib] { EmptyEverySlot(lib); }),
                                    Do([] { ActivateRow(INPUT_LIST_ID, 0, 0); }) };
      },
      TypicalSetupCalls({ "Emptied", "Result 1" }), "Horizontal|Vertical|Jump" },
    { "swapped for other callbacks from the main loop",
      [](const Library &lib) {
          // The swap must come first. Activating column 2 of row 0 then gives AltConfigureAxis 0 1
          // and renames the row to "Rudder", while the cursor on quality row 0 shows up only at
          // OK, as AltSetSelectedQualityLevel 0.
          return std::vector<Step>{ Do([lib] { SwapInOtherCallbacks(lib); }),
                                    Do([] { ActivateRow(INPUT_LIST_ID, 0, 2); }),
                                    Do([] { SetCursor(View(QUALITY_LIST_ID), 0); }) };
      },
      TypicalSetupCalls({ "Swapped", "AltConfigureAxis 0 1", "AltGetAxisDescription 0",
                          "AltSetSelectedResolution 800 600 0", "AltSetSelectedQualityLevel 0",
                          "Result 1" }),
      "Rudder|Vertical|Jump" },
};

// A host may re-register its callbacks while a dialog runs, from one of
// them or from the dialog's main loop: emptied slots are skipped, new
// functions are called from then on.
class ReRegistration : public ::testing::TestWithParam<ReRegistrationCase> {};

TEST_P(ReRegistration, SkipsEmptiedSlotsAndCallsTheNewFunctions)
{
    const ReRegistrationCase &c = GetParam();
    Transcript run = RunChild([&c] {
        // Must precede play, which replaces single callbacks of this host.
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        std::vector<Step> steps = { WaitForDialog() };
        for (const Step &step : c.play(lib))
            steps.push_back(step);
        // The rows are read before the click, because OK ends the dialog and its list.
        steps.push_back(Do([] {
            Fact("rows", RowTexts(View(INPUT_LIST_ID)));
            Click(OK_BUTTON_ID);
        }));
        // The script is set up before OpenDialog, since its steps run while the dialog is shown.
        RunScript(steps);
        OpenDialog(lib);
    });
    // A call through an emptied slot would crash the child, so a death by signal is reported apart
    // from a nonzero exit status.
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(run.Fact("rows"), c.rows);
    EXPECT_EQ(run.output, PreloadedTypeLines());
}

INSTANTIATE_TEST_SUITE_P(Slots, ReRegistration, ::testing::ValuesIn(kReRegistrations),
                         [](const auto &row) { return CaseName(row.param.name); });

}  // namespace
