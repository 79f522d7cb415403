// The dialog from the keyboard: keys sent through the X server, with the
// focus wherever a person can put it.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

enum Ending { Cancelled, Ok, StaysOpen };

struct KeyCase {
    const char *what;
    int page;
    const char *focus;  // null: where the dialog puts it when it opens
    const char *keys;
    Ending ending;
    Lines resolution, quality, configure;  // the host calls
};

const std::vector<KeyCase> kKeyCases = {
    { "Escape as the dialog opens", 0, nullptr, "Escape", Cancelled, {}, {}, {} },
    { "Escape in a list", 0, "resolutionList", "Down Escape", Cancelled, {}, {}, {} },
    { "Escape in the input list", 1, "inputList", "Escape", Cancelled, {}, {}, {} },
    { "Escape on OK", 0, "playButton", "Escape", Cancelled, {}, {}, {} },
    { "Return as the dialog opens", 0, nullptr, "Return", Ok, { "800 600 0" }, {}, {} },
    { "keypad Enter as the dialog opens", 0, nullptr, "KP_Enter", Ok, { "800 600 0" }, {}, {} },
    { "Return on the Windowed box presses OK and leaves the box", 0,
      "windowedCheckbutton", "Return", Ok, { "800 600 0" }, {}, {} },
    { "Space on the Windowed box still ticks it", 0, "windowedCheckbutton",
      "space Return", Ok, { "800 600 1" }, {}, {} },
    { "Return after choosing a resolution", 0, "resolutionList", "Down Return", Ok,
      { "1024 768 0" }, {}, {} },
    { "Return after choosing a quality level", 0, "qualityList", "Up Return", Ok,
      { "800 600 0" }, { "0" }, {} },
    { "Return on Cancel is Cancel", 0, "quitButton", "Return", Cancelled, {}, {}, {} },
    { "Return in the input list rebinds, the dialog stays", 1, "inputList", "Down Down Return",
      StaysOpen, { "800 600 0" }, {}, { "1 0" } },
};

class Keyboard : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keyboard, EscapeCancelsAndReturnPressesOkWhereItMeansNothingElse)
{
    const KeyCase &c = GetParam();
    Transcript run = RunChild([&c] {
        UseTypicalHost();
        static bool configured;
        host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
            configured = true;
            return 0;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([&c] {
                        ShowPage(c.page);
                        if (c.focus)
                            gtk_widget_grab_focus(Widget(c.focus));
                        SendKeys(c.keys);
                    }),
                    c.ending == StaysOpen ? Step([] { return configured; }) : Step(Forever),
                    Do([] {
                        Fact("stayedOpen", "yes");
                        Click("playButton");
                    }) });
        OpenDialog(lib);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), c.ending == Cancelled ? Lines{} : Lines{ "1" });
    EXPECT_EQ(run.HasFact("stayedOpen"), c.ending == StaysOpen);
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), c.configure);
}

INSTANTIATE_TEST_SUITE_P(Keys, Keyboard, ::testing::ValuesIn(kKeyCases),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
