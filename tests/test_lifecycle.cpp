// The life of one dialog: start-up lines, OK, Cancel, close, failures, the
// window's dressing, and handler lookup.
#include "rig.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// What the window looked like: its title, whether it has an icon, and the
// banner's size.
void ReportDressing()
{
    Fact("title", gtk_window_get_title(GTK_WINDOW(Widget(WINDOW_ID))));
    Fact("icon", ShownIcon() ? "yes" : "no");
    Fact("banner", PictureSize(ShownBanner()));
}

// Opens one dialog for the host as it is, presses OK from the main loop,
// and reports what the window looked like and whether it is gone.
void OpenAndPressOK(const Library &lib, const std::string &title = "Test Game",
                    const std::string &icon = "", const std::string &banner = "")
{
    // ReportDressing goes in as a function for the rig to run while the widgets still exist;
    // calling it here after the return would be too late.
    ShowDialogThenOK(lib, 0, ReportDressing, title, icon, banner);
    Fact("windowGone", XWindowExists(DialogXid()) ? "no" : "yes");
}

// Calls are compared as a whole list, so order and absence both count. The host offers no
// resolutions here: GetSelectedResolution is not asked, yet 640 480 0 is still handed back on OK.
// SecondDialogRunsEveryStepAgain shows the longer sequence once a resolution exists.
const Lines kEmptyDialogCalls = {
    "GetAxisDescription 0", "GetResolutions", "GetQualityLevels",
    "SetSelectedResolution 640 480 0", "Result 1",
};

struct OpeningRow {
    const char *what;
    int flags;  // of dlopen
};

const OpeningRow kOpenings[] = {
    { "RTLD_LOCAL", RTLD_NOW | RTLD_LOCAL },
    { "RTLD_GLOBAL", RTLD_NOW | RTLD_GLOBAL },
};

class Opening : public ::testing::TestWithParam<OpeningRow> {};

TEST_P(Opening, OkReturnsTrueAfterTheStartupLines)
{
    const int flags = GetParam().flags;
    Transcript run = RunChild([flags] {
        Library lib = OpenLibrary(flags);
        RegisterHost(lib);
        OpenAndPressOK(lib);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    // Exactly the twelve lines: every handler was found by default lookup.
    EXPECT_EQ(run.output, PreloadedTypeLines());
    EXPECT_EQ(run.calls, kEmptyDialogCalls);
    EXPECT_EQ(run.Fact("title"), "Test Game");
    EXPECT_EQ(run.Fact("visibleAtSetResolution"), "yes");
    EXPECT_EQ(run.Fact("windowGone"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, Opening, ::testing::ValuesIn(kOpenings),
                         [](const auto &row) { return CaseName(row.param.what); });

struct EndingRow {
    const char *what;
    std::function<void()> end;
};

const EndingRow kEndings[] = {
    { "Cancel button", [] { Click(CANCEL_BUTTON_ID); } },
    { "WM_DELETE_WINDOW", [] { SendDeleteWindow(); } },
};

class CancelOrClose : public ::testing::TestWithParam<EndingRow> {};

TEST_P(CancelOrClose, EndsTheProcessWithStatusZero)
{
    const EndingRow &ending = GetParam();
    Transcript run = RunChild([&ending] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do(ending.end) });
        OpenDialog(lib);
        Fact("returned", "yes");  // must not be reached
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.HasFact("returned"));
    EXPECT_FALSE(run.HasFact("timeout"));
    EXPECT_EQ(run.calls, (Lines{ "GetAxisDescription 0", "GetResolutions",
                                 "GetQualityLevels" }));
    EXPECT_EQ(run.output, PreloadedTypeLines());
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, CancelOrClose, ::testing::ValuesIn(kEndings),
                         [](const auto &row) { return CaseName(row.param.what); });

// The whole route through the X server: pointer moves and real clicks.
TEST(Lifecycle, RealClicksOnOkAndCancelEndTheDialog)
{
    Transcript ok = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { RealClickWidget(Widget(OK_BUTTON_ID)); }) });
        OpenDialog(lib);
    });
    ASSERT_TRUE(ok.exited);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.calls, kEmptyDialogCalls);

    Transcript cancel = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { RealClickWidget(Widget(CANCEL_BUTTON_ID)); }) });
        OpenDialog(lib);
        Fact("returned", "yes");
    });
    ASSERT_TRUE(cancel.exited);
    EXPECT_EQ(cancel.status, 0);
    EXPECT_FALSE(cancel.HasFact("returned"));
    EXPECT_FALSE(cancel.HasFact("timeout"));
    EXPECT_TRUE(cancel.CallsOf("SetSelectedResolution").empty());
}

TEST(Lifecycle, NoDisplayFailsBeforeAnythingElse)
{
    Transcript run = RunChild([] {
        // This changes the child's environment alone, and comes before the library is opened so
        // that GTK finds no display when it starts.
        unsetenv("DISPLAY");
        Library lib = OpenLibrary();
        RegisterHost(lib);
        OpenDialog(lib);
    });
    EXPECT_EQ(run.status, 0);
    // The error is the whole output, without the type lines, and although the host is registered
    // none of its callbacks is called before the result 0.
    EXPECT_EQ(run.output, Lines{ "Error initializing Gtk+" });
    EXPECT_EQ(run.calls, Lines{ "Result 0" });
}

TEST(Lifecycle, EmptyCallbackSlotIsRefusedBeforeTheToolkitStarts)
{
    Transcript none = RunChild([] {
        Library lib = OpenLibrary();
        OpenDialog(lib);
    });
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, Lines{ "Host callbacks are not set up; call "
                                  "SetupVelquinCallbacks first" });
    EXPECT_EQ(none.calls, Lines{ "Result 0" });

    // One empty slot among seven set ones is refused just the same.
    Transcript one = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        // The lookup finds no such symbol and gives null, so kept is an empty function pointer of
        // the right type for the second slot.
        auto kept = reinterpret_cast<VelquinConfigureAxisFunc>(
            dlsym(RTLD_DEFAULT, "no_such_function"));
        // This second setup replaces what RegisterHost has just stored. The refusal expected below
        // shows that a null argument empties its slot and does not leave the earlier callback in
        // force.
        lib.setup([](int32_t, char *name, char *, char *) { name[0] = '\0'; }, kept,
                  [] { return (const VelquinResolutionList *) nullptr; },
                  [](int32_t *, int32_t *, VelquinBool *) {},
                  [](int32_t, int32_t, VelquinBool) {},
                  [] { return (const VelquinStringList *) nullptr; }, [] { return 0; },
                  [](int32_t) {});
        OpenDialog(lib);
    });
    EXPECT_EQ(one.output, none.output);
    EXPECT_EQ(one.calls, Lines{ "Result 0" });
}

TEST(Lifecycle, TheLastRegisteredCallbacksAreUsed)
{
    Transcript run = RunChild([] {
        Library lib = OpenLibrary();
        // All eight slots get a callback that leaves a mark when called. The comma expressions
        // print first and then give the empty answer; the int slot returns printf's own count, 7.
        lib.setup([](int32_t, char *name, char *, char *) {
                      printf("@Stale\n");
                      name[0] = '\0';
                  },
                  [](int32_t, VelquinBool) -> VelquinBool { return printf("@Stale\n"), 0; },
                  [] { return printf("@Stale\n"), (const VelquinResolutionList *) nullptr; },
                  [](int32_t *, int32_t *, VelquinBool *) { printf("@Stale\n"); },
                  [](int32_t, int32_t, VelquinBool) { printf("@Stale\n"); },
                  [] { return printf("@Stale\n"), (const VelquinStringList *) nullptr; },
                  [] { return printf("@Stale\n"); }, [](int32_t) { printf("@Stale\n"); });
        RegisterHost(lib);
        OpenAndPressOK(lib);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.calls, kEmptyDialogCalls);
}

struct BrokenLayoutRow {
    const char *what;
    std::function<std::string(const std::string &)> breakIt;  // the layout text
};

const BrokenLayoutRow kBreakages[] = {
    { "mismatched end tag",
      [](const std::string &ui) {
          std::string text = ui;
          text.replace(text.find("</columns>"), 10, "</column>");
          return text;
      } },
    { "unknown class",
      [](const std::string &ui) {
          std::string text = ui;
          text.replace(text.find("GtkImage"), 8, "GtkNoSuchWidget");
          return text;
      } },
    { "cut short after the stores",
      [](const std::string &ui) { return ui.substr(0, ui.find("<object class=\"GtkWindow\"")); } },
    { "cut short inside the window",
      [](const std::string &ui) { return ui.substr(0, ui.find("id=\"" QUALITY_LIST_ID "\"")); } },
};

class BrokenLayout : public ::testing::TestWithParam<BrokenLayoutRow> {};

TEST_P(BrokenLayout, FailsCleanlyAndTheRestoredOneWorks)
{
    const BrokenLayoutRow &breakage = GetParam();
    Transcript run = RunChild([&breakage] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        const char *original = *lib.ui;
        std::string broken = breakage.breakIt(original);
        *lib.ui = broken.c_str();
        OpenDialog(lib);
        Fact("toplevels", std::to_string(g_list_length(gtk_window_list_toplevels())));
        *lib.ui = original;
        OpenAndPressOK(lib);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.output.size(), 25u);
    EXPECT_EQ(run.output.at(12).rfind("Error loading ui description: ", 0), 0u)
        << run.output.at(12);
    EXPECT_EQ(Lines(run.output.begin(), run.output.begin() + 12), PreloadedTypeLines());
    EXPECT_EQ(Lines(run.output.begin() + 13, run.output.end()), PreloadedTypeLines());
    // No callback for the failed dialog, and no window left behind by it.
    Lines calls = { "Result 0" };
    calls.insert(calls.end(), kEmptyDialogCalls.begin(), kEmptyDialogCalls.end());
    EXPECT_EQ(run.calls, calls);
    EXPECT_EQ(run.Fact("toplevels"), "0");
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, BrokenLayout, ::testing::ValuesIn(kBreakages),
                         [](const auto &row) { return CaseName(row.param.what); });

TEST(Lifecycle, CutShortLayoutNamesTheMissingObject)
{
    Transcript run = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        std::string text = *lib.ui;
        text = text.substr(0, text.find("<object class=\"GtkListStore\" id=\"" QUALITY_STORE_ID "\""));
        *lib.ui = text.c_str();
        OpenDialog(lib);
    });
    EXPECT_EQ(run.output.back(),
              "Error loading ui description: no object \"" WINDOW_ID "\" of class "
              "GtkWindow");
    EXPECT_EQ(run.calls, Lines{ "Result 0" });
}

TEST(Lifecycle, MissingPicturesAndEmptyTitleAreShownAsSuch)
{
    Transcript run = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        OpenAndPressOK(lib, "", "/nonexistent/icon.png", "/nonexistent/banner.png");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("title"), "");
    EXPECT_EQ(run.Fact("icon"), "no");
    EXPECT_EQ(run.Fact("banner"), "none");
    // Not a word about the missing files, on either stream.
    EXPECT_EQ(run.output, PreloadedTypeLines());
    // Other text on the error stream is tolerated; just the word "icon" is ruled out.
    EXPECT_EQ(run.errors.find("icon"), std::string::npos) << run.errors;
    EXPECT_EQ(run.calls, kEmptyDialogCalls);
}

TEST(Lifecycle, SecondDialogRunsEveryStepAgain)
{
    Transcript run = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        OpenAndPressOK(lib, "First");
        // Changed between the dialogs, so the second one gets it right only by asking the host
        // again and not by reusing earlier answers.
        host.resolutions = { { 800, 600 } };
        OpenAndPressOK(lib, "Second");
    });
    EXPECT_EQ(run.status, 0);
    Lines twice = PreloadedTypeLines();
    // The two iterators come from separate calls, so PreloadedTypeLines has to hand back the same
    // stored list each time.
    twice.insert(twice.end(), PreloadedTypeLines().begin(), PreloadedTypeLines().end());
    EXPECT_EQ(run.output, twice);
    Lines calls = kEmptyDialogCalls;
    // With one resolution on offer GetSelectedResolution now follows GetResolutions, and OK
    // reports 800 600 in place of 640 480.
    calls.insert(calls.end(), { "GetAxisDescription 0", "GetResolutions",
                                "GetSelectedResolution", "GetQualityLevels",
                                "SetSelectedResolution 800 600 0", "Result 1" });
    EXPECT_EQ(run.calls, calls);
    EXPECT_EQ(run.Fact("title"), "Second");
    EXPECT_EQ(run.Fact("windowGone"), "yes");
}

// A layout whose handler names are not the library's own: found through the
// module handle, or not at all.
TEST(Lifecycle, HandlerLookupFallsBackOnTheModuleHandle)
{
    Transcript helper = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        void *module = dlopen(HELPER_MODULE, RTLD_NOW | RTLD_LOCAL);
        std::string text = *lib.ui;
        text.replace(text.find("OnScreenSelectorOK"), 18, "HelperPlayClicked");
        *lib.ui = text.c_str();
        RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib, "Test Game", "", "", module);
    });
    EXPECT_EQ(helper.status, 0);
    EXPECT_EQ(helper.output,
              WithPreloaded({ "Couldn't find HelperPlayClicked in main module; checking child" }));
    EXPECT_EQ(helper.calls, (Lines{ "GetAxisDescription 0", "GetResolutions",
                                    "GetQualityLevels", "HelperPlayClicked",
                                    "SetSelectedResolution 640 480 0", "Result 1" }));

    Transcript neither = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        std::string text = *lib.ui;
        for (size_t at; (at = text.find("OnScreenSelectorQuit")) != std::string::npos;)
            text.replace(at, 20, "NoSuchHandler");
        *lib.ui = text.c_str();
        RunScript({ WaitForDialog(), Do([] {
                        Fact("opened", "yes");
                        Click(CANCEL_BUTTON_ID);  // not connected: nothing happens
                    }),
                    Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib);
    });
    EXPECT_EQ(neither.status, 0);
    EXPECT_EQ(neither.Fact("opened"), "yes");
    const std::string main = "Couldn't find NoSuchHandler in main module; checking child";
    const std::string child = "Couldn't find NoSuchHandler in child module; giving up";
    EXPECT_EQ(neither.output, WithPreloaded({ main, child, main, child }));
    EXPECT_EQ(neither.calls, kEmptyDialogCalls);
}

}  // namespace
