// A host with a locale of its own: the dialog runs in the person's locale,
// and the host gets its own back.
#include "rig.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

namespace {

struct LocaleCase {
    const char *name;
    const char *environment;          // LC_ALL of the person who runs the game
    std::function<void()> hostSetup;  // what the host did to its locale
    bool cancel;                      // Cancel instead of OK: the exit handlers report
    const char *written, *read;       // after: 1.5 as "%.1f" writes it, atof("2.5") * 10
    const char *dialogNumeric;        // LC_NUMERIC while the dialog runs
};

const std::vector<LocaleCase> kLocaleCases = {
    { "host left the C locale", "de_DE.UTF-8", [] {}, false, "1.5", "25", "de_DE.UTF-8" },
    { "host called gtk_disable_setlocale", "de_DE.UTF-8", [] { gtk_disable_setlocale(); },
      false, "1.5", "25", "de_DE.UTF-8" },
    { "host runs in German itself", "C",
      [] { setlocale(LC_ALL, "de_DE.UTF-8"); }, false, "1,5", "20", "C" },
    { "host mixes the person's locale with C numbers", "de_DE.UTF-8",
      [] {
          setlocale(LC_ALL, "");
          setlocale(LC_NUMERIC, "C");
      },
      false, "1.5", "25", "de_DE.UTF-8" },
    { "Cancel: the host's exit handlers", "de_DE.UTF-8", [] {}, true, "1.5", "25",
      "de_DE.UTF-8" },
};

// The dialog runs in the person's locale; the host gets its own back, after
// OK as in its exit handlers after Cancel.
class Dialog : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Dialog, RunsInThePersonsLocaleAndGivesTheHostItsOwnBack)
{
    const LocaleCase &c = GetParam();
    Transcript run = RunChild([&c] {
        // The German locale that the build made.
        setenv("LOCPATH", TEST_LOCALE_DIR, 1);
        setenv("LC_ALL", c.environment, 1);
        c.hostSetup();
        Fact("localeBefore", setlocale(LC_ALL, nullptr));
        host.describeAxis = [](int32_t, char *name, char *, char *) {
            Fact("dialogNumeric", setlocale(LC_NUMERIC, nullptr));
            name[0] = '\0';
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        if (c.cancel)
            atexit([] { ReportNumbers("after"); });
        RunScript({ WaitForDialog(),
                    Do([&c] { Click(c.cancel ? "quitButton" : "playButton"); }) });
        OpenDialog(lib);
        ReportNumbers("after");
    });
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), c.cancel ? Lines{} : Lines{ "1" });
    EXPECT_EQ(run.Fact("dialogNumeric"), c.dialogNumeric);
    EXPECT_EQ(run.Fact("afterNumber"), c.written);
    EXPECT_EQ(run.Fact("afterAtof"), c.read);
    EXPECT_EQ(run.Fact("afterLocale"), run.Fact("localeBefore"));
}

INSTANTIATE_TEST_SUITE_P(HostLocale, Dialog, ::testing::ValuesIn(kLocaleCases),
                         [](const auto &row) { return CaseName(row.param.name); });

}  // namespace
