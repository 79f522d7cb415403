// A host with a locale of its own: the dialog's thread runs in the person's
// locale, while the host's callbacks and its other threads keep the host's
// for the whole call, and the host has its own after it.
#include "rig.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

struct LocaleCase {
    const char *name;
    const char *environment;          // LC_ALL of the person who runs the game
    std::function<void()> hostSetup;  // what the host did to its locale
    bool cancel;                      // Cancel instead of OK: the exit handlers report
    const char *written, *read;       // the host's: 1.5 as "%.1f" writes it, atof("2.5") * 10
    const char *dialogNumber;         // 1.5 as the dialog's own thread writes it
    const char *language;             // the toolkit's default language for texts
};

const std::vector<LocaleCase> kLocaleCases = {
    { "host left the C locale", "de_DE.UTF-8", [] {}, false, "1.5", "25", "1,5", "de-de" },
    { "host called gtk_disable_setlocale", "de_DE.UTF-8", [] { gtk_disable_setlocale(); },
      false, "1.5", "25", "1,5", "de-de" },
    { "host runs in German itself", "C",
      [] { setlocale(LC_ALL, "de_DE.UTF-8"); }, false, "1,5", "20", "1.5", "c" },
    { "host mixes the person's locale with C numbers", "de_DE.UTF-8",
      [] {
          setlocale(LC_ALL, "");
          setlocale(LC_NUMERIC, "C");
      },
      false, "1.5", "25", "1,5", "de-de" },
    { "Cancel: the host's exit handlers", "de_DE.UTF-8", [] {}, true, "1.5", "25", "1,5",
      "de-de" },
};

std::string Number()
{
    char number[32];
    snprintf(number, sizeof number, "%.1f", 1.5);
    return number;
}

// Another thread of the host's (its network or audio thread), which
// formats and parses numbers from before the call until after it and
// counts each sample that differs from the host's own.
volatile bool sampling;
int samples, differing;
std::string hostNumber;

void *SampleNumbers(void *)
{
    double read = atof("2.5");
    while (__atomic_load_n(&sampling, __ATOMIC_ACQUIRE)) {
        if (Number() != hostNumber || atof("2.5") != read)
            differing++;
        samples++;
        usleep(50);
    }
    return nullptr;
}

// The dialog's thread runs in the person's locale, and the toolkit takes
// the person's language for its texts; the host's callbacks and its other
// thread run in the host's throughout, and the host has its own after the
// call, after OK as in its exit handlers after Cancel.
class Dialog : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Dialog, RunsInThePersonsLocaleWhileTheHostKeepsItsOwn)
{
    const LocaleCase &c = GetParam();
    Transcript run = RunChild([&c] {
        // The German locale that the build made.
        setenv("LOCPATH", TEST_LOCALE_DIR, 1);
        setenv("LC_ALL", c.environment, 1);
        c.hostSetup();
        Fact("localeBefore", setlocale(LC_ALL, nullptr));
        hostNumber = Number();
        host.describeAxis = [](int32_t index, char *name, char *, char *) {
            if (index == 0)
                ReportNumbers("callback");
            name[0] = '\0';
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        static pthread_t other;
        sampling = true;
        pthread_create(&other, nullptr, SampleNumbers, nullptr);
        static auto stopSampling = [] {
            __atomic_store_n(&sampling, false, __ATOMIC_RELEASE);
            pthread_join(other, nullptr);
            Fact("samples", samples > 0 ? "some" : "none");
            Fact("differing", std::to_string(differing));
        };
        if (c.cancel)
            atexit([] {
                stopSampling();
                ReportNumbers("after");
            });
        RunScript({ WaitForDialog(), Do([&c] {
                        Fact("dialogNumber", Number());
                        Fact("dialogProcessLocale", setlocale(LC_ALL, nullptr));
                        Fact("language", pango_language_to_string(gtk_get_default_language()));
                        Click(c.cancel ? CANCEL_BUTTON_ID : OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
        stopSampling();
        ReportNumbers("after");
    });
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), c.cancel ? Lines{} : Lines{ "1" });
    EXPECT_EQ(run.Fact("dialogNumber"), c.dialogNumber);
    EXPECT_EQ(run.Fact("dialogProcessLocale"), run.Fact("localeBefore"));
    EXPECT_EQ(run.Fact("callbackNumber"), c.written);
    EXPECT_EQ(run.Fact("callbackAtof"), c.read);
    EXPECT_EQ(run.Fact("language"), c.language);
    EXPECT_EQ(run.Fact("samples"), "some");
    EXPECT_EQ(run.Fact("differing"), "0");
    EXPECT_EQ(run.Fact("afterNumber"), c.written);
    EXPECT_EQ(run.Fact("afterAtof"), c.read);
    EXPECT_EQ(run.Fact("afterLocale"), run.Fact("localeBefore"));
}

INSTANTIATE_TEST_SUITE_P(HostLocale, Dialog, ::testing::ValuesIn(kLocaleCases),
                         [](const auto &row) { return CaseName(row.param.name); });

}  // namespace
