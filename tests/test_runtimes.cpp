// Players of other runtimes than the tests' own: C++ players built against
// libstdc++, against libc++, and with the C++ runtime linked into the
// player (runtime_host.cpp), whose callbacks throw; a LuaJIT player whose
// Lua callback raises an error under pcall (runtime_host.lua); and an SDL2
// engine that keeps its audio, keys, SIGINT and X errors around the dialog
// (engine_host.cpp).  Each is a program of its own, run as a child.  And
// exceptions between nested callbacks, where each call into the host
// stops what it throws on its own.
#include "rig.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#if !defined(RUNTIME_HOST) || !defined(STATIC_RUNTIME_HOST) || !defined(LIBCXX_RUNTIME_HOST) || \
    !defined(LUAJIT_COMMAND) || !defined(LUAJIT_SCRIPT) || !defined(ENGINE_HOST)
#error "the players of other runtimes must be named (tests/CMakeLists.txt)"
#endif

namespace {

// The players that the build made without the sanitizers (Debian's luajit,
// the one clang++ builds) get them at their start, with the settings that
// the tests' own programs carry built in (support/sanitizer/options.cpp).
void SanitizeUninstrumented()
{
#if defined(SELECTOR_SANITIZE) && defined(ASAN_RUNTIME)
    setenv("LD_PRELOAD", ASAN_RUNTIME, 1);
    setenv("ASAN_OPTIONS", "detect_leaks=1:check_initialization_order=1", 1);
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 1);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1", 1);
#endif
}

std::function<void()> Exec(std::vector<std::string> command, bool instrumented)
{
    return [command, instrumented] {
        if (!instrumented)
            SanitizeUninstrumented();
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    };
}

std::string UncaughtLine(const std::string &kind)
{
    return "A host callback threw a C++ exception (" + kind +
           ") that nothing in the host catches; the dialog ended and the call returns false";
}

// What a player that opens two dialogs prints, with `between` them.
Lines TwoDialogs(const Lines &between)
{
    Lines lines = WithPreloaded(between);
    lines.insert(lines.end(), PreloadedTypeLines().begin(), PreloadedTypeLines().end());
    return lines;
}

// ---- C++ players of each runtime ---------------------------------------------

struct CxxPlayer {
    const char *what;
    const char *program;
    bool instrumented;  // built with the sanitizers of the build, when it has them
    const char *kind;   // the exception class its runtime throws
};

const CxxPlayer kCxxPlayers[] = {
    { "shared libstdc++", RUNTIME_HOST, true, "GNUCC++" },
    { "libc++ with libc++abi", LIBCXX_RUNTIME_HOST, false, "CLNGC++" },
    { "static libstdc++ and libgcc", STATIC_RUNTIME_HOST, true, "GNUCC++" },
};

struct Moment {
    const char *when;  // runtime_host's argument
    const char *thrown;
};

const Moment kMoments[] = {
    { "setup", "thrown while set up, setup" },
    { "ok", "thrown at OK" },
};

class CxxPlayers : public ::testing::TestWithParam<std::tuple<CxxPlayer, Moment>> {};

// The player's catch gets the exception the callback threw, its runtime's
// count of exceptions in flight is back at 0, and the next dialog works.
TEST_P(CxxPlayers, GetTheirExceptionBack)
{
    const CxxPlayer &player = std::get<0>(GetParam());
    const Moment &moment = std::get<1>(GetParam());
    Transcript run = RunChild(Exec({ player.program, SELECTOR_LIBRARY, moment.when },
                                   player.instrumented));
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.Fact("error") << "\n" << run.errors;
    EXPECT_EQ(run.Fact("caught"), moment.thrown);
    EXPECT_EQ(run.Fact("uncaught"), "0");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.output, TwoDialogs({}));
}

INSTANTIATE_TEST_SUITE_P(Runtimes, CxxPlayers,
                         ::testing::Combine(::testing::ValuesIn(kCxxPlayers),
                                            ::testing::ValuesIn(kMoments)),
                         [](const auto &row) {
                             return CaseName(std::string(std::get<0>(row.param).what) + " " +
                                             std::get<1>(row.param).when);
                         });

class UncaughtCxx : public ::testing::TestWithParam<CxxPlayer> {};

// Nothing in the player catches: the call returns false and says so, and
// the player goes on.
TEST_P(UncaughtCxx, EndsTheCallWithFalseAndALine)
{
    const CxxPlayer &player = GetParam();
    Transcript run = RunChild(Exec({ player.program, SELECTOR_LIBRARY, "uncaught" },
                                   player.instrumented));
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.Fact("error") << "\n" << run.errors;
    EXPECT_EQ(run.CallsOf("Result"), (Lines{ "0", "1" }));
    EXPECT_EQ(run.output, TwoDialogs({ UncaughtLine(player.kind) }));
}

INSTANTIATE_TEST_SUITE_P(Runtimes, UncaughtCxx, ::testing::ValuesIn(kCxxPlayers),
                         [](const auto &row) { return CaseName(row.param.what); });

// ---- A LuaJIT player ---------------------------------------------------------

class LuaPlayer : public ::testing::TestWithParam<Moment> {};

// A Lua error keeps its value on the Lua stack, which cannot be carried
// past the dialog's end: the call returns false with a line that names it,
// the player's pcall has nothing to catch, and the next dialog works.
// Never taken for a thread's exit.
TEST_P(LuaPlayer, ErrorEndsTheDialogWithFalseAndALine)
{
    Transcript run = RunChild(Exec({ LUAJIT_COMMAND, LUAJIT_SCRIPT, SELECTOR_LIBRARY,
                                     GetParam().when },
                                   LUAJIT_INSTRUMENTED));
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.Fact("error") << "\n" << run.errors;
    EXPECT_EQ(run.Fact("caught"), "nothing");
    EXPECT_EQ(run.Fact("returned"), "0");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.output, TwoDialogs({ "A host callback raised an error of another language "
                                          "than C++ (LUAJIT2), which cannot be handed back; the "
                                          "dialog ended and the call returns false" }));
}

INSTANTIATE_TEST_SUITE_P(Runtimes, LuaPlayer, ::testing::ValuesIn(kMoments),
                         [](const auto &row) { return CaseName(row.param.when); });

// ---- An SDL2 engine ----------------------------------------------------------

// SDL started with its audio running and the engine's X error handler in
// place; after the dialog, the engine's window has the chosen size and the
// engine gets its key, SIGINT (as SDL's quit event) and its X error.
TEST(Engine, AnSdlEngineKeepsItsAudioKeysSigintAndXErrorsAroundTheDialog)
{
    Transcript run = RunChild([] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Exec({ ENGINE_HOST, SELECTOR_LIBRARY }, true)();
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.Fact("error") << "\n" << run.errors;
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "1024 768 1" });
    EXPECT_EQ(run.Fact("audioDuringDialog"), "1");
    EXPECT_EQ(run.Fact("window"), "1024x768");
    EXPECT_EQ(run.Fact("key"), "A");
    EXPECT_EQ(run.Fact("quit"), "1");
    EXPECT_EQ(run.Fact("engineXErrors"), "1");
}

// ---- Exceptions between nested callbacks -------------------------------------

struct NestedRow {
    const char *what;
    bool innerThrows, outerThrows;
    const char *caught;
};

const NestedRow kNestedRows[] = {
    { "the inner callback throws", true, false, "inner" },
    { "both throw, the inner first", true, true, "inner" },
    { "the outer callback throws after the inner returned", false, true, "outer" },
};

const NestedRow *nested;
GtkWidget *rebindWindow;
bool reloading;

// The outer callback: the axis text getter that reloads row 0 after its
// rebinding runs a loop of its own (a window that gtk_main waits on), in
// which row 1 is activated: the inner callback, ConfigureAxis, is called
// inside it.
void DescribeAxis(int32_t index, char *name, char *primary, char *secondary)
{
    if (reloading) {
        reloading = false;
        rebindWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_signal_connect(rebindWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        gtk_widget_show(rebindWindow);
        gtk_main();
        Fact("outerReturned", "1");
        if (nested->outerThrows)
            throw std::runtime_error("outer");
    }
    name[0] = primary[0] = secondary[0] = '\0';
    if (index < (int32_t) host.axes.size()) {
        snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "%s", host.axes[index].name.c_str());
        snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "%s", host.axes[index].primary.c_str());
    }
}

VelquinBool ConfigureAxis(int32_t index, VelquinBool)
{
    if (index == 0) {
        reloading = true;
        return 1;
    }
    if (nested->innerThrows)
        throw std::runtime_error("inner");
    return 0;
}

void ActivateLater(int row)
{
    g_idle_add(
        [](gpointer row) -> gboolean {
            ActivateRow(INPUT_LIST_ID, GPOINTER_TO_INT(row), 0);
            return FALSE;
        },
        GINT_TO_POINTER(row));
}

class NestedCallbacks : public ::testing::TestWithParam<NestedRow> {};

// Each call into the host stops what its callback throws, also while an
// outer callback runs: the outer one goes on after the inner one threw,
// the host gets the first exception, and a later one is dropped.
TEST_P(NestedCallbacks, TheHostGetsTheFirstException)
{
    nested = &GetParam();
    Transcript run = RunChild([] {
        UseTypicalHost();
        host.describeAxis = DescribeAxis;
        host.configureAxis = ConfigureAxis;
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { ActivateLater(0); }),
                    [] { return rebindWindow && gtk_widget_get_mapped(rebindWindow); },
                    Do([] { ActivateLater(1); }), Pause(5),
                    Do([] { gtk_widget_destroy(rebindWindow); }), Forever },
                  10);
        try {
            OpenDialog(lib);
            Fact("caught", "nothing");
        } catch (const std::runtime_error &error) {
            Fact("caught", error.what());
        }
        Fact("windowGone", XWindowExists(DialogXid()) ? "no" : "yes");
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout") << "\n" << run.errors;
    EXPECT_EQ(run.output, PreloadedTypeLines());
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
    EXPECT_EQ(run.Fact("outerReturned"), "1");
    EXPECT_EQ(run.Fact("caught"), GetParam().caught);
    EXPECT_EQ(run.Fact("windowGone"), "yes");
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), (Lines{ "0 0", "1 0" }));
}

INSTANTIATE_TEST_SUITE_P(Boundary, NestedCallbacks, ::testing::ValuesIn(kNestedRows),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
