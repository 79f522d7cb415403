// The library is a guest in the host's process: one row for each way in
// which a real player's process differs from a test's (its locale, its X
// handlers, GTK+ 3 in it, setgid, threads, closed standard files, fork,
// C++ exceptions, a second copy of the library, a large font on a small
// screen).  Each row runs its host in a child and checks that the process
// is left as the host had it, or that the call says why it cannot run.
#include "loader.h"
#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <stdexcept>

#if !defined(OTHER_TOOLKIT_HOST) || !defined(OTHER_TOOLKIT_LINKED_HOST)
#error "OTHER_TOOLKIT_HOST and OTHER_TOOLKIT_LINKED_HOST must name the hosts that carry GTK+ 3"
#endif

namespace {

// ---- What the rows share ----------------------------------------------------

// The person runs the game in German (a locale that the build made); the
// host leaves its own locale at "C".
void PersonSpeaksGerman()
{
    setenv("LOCPATH", TEST_LOCALE_DIR, 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    unsetenv("LANGUAGE");
}

// The host's own X handlers, as an SDL-style player installs them.
int HostXError(Display *, XErrorEvent *event)
{
    printf("#hostXError=%d\n", event->error_code);
    fflush(stdout);
    return 0;
}

int HostXIOError(Display *)
{
    printf("#hostXIOError=1\n");
    fflush(stdout);
    _exit(7);
}

void InstallHostXHandlers()
{
    XSetErrorHandler(HostXError);
    XSetIOErrorHandler(HostXIOError);
}

// Whether the host's handlers are the ones in place, leaving in place
// whatever is.
void ReportXHandlers()
{
    XErrorHandler error = XSetErrorHandler(nullptr);
    XIOErrorHandler io = XSetIOErrorHandler(nullptr);
    XSetErrorHandler(error);
    XSetIOErrorHandler(io);
    Fact("hostXHandlers", error == HostXError && io == HostXIOError ? "1" : "0");
    fflush(stdout);
}

// What the host's exit handlers see when the process ends inside the call.
void ReportAtExit()
{
    ReportNumbers("exit");
    ReportXHandlers();
}

// A BadWindow on the host's own connection, which its handler must get.
void ProvokeBadWindowOnOwnConnection()
{
    Display *own = XOpenDisplay(nullptr);
    if (!own) {
        Fact("error", "no connection of the host's own");
        return;
    }
    XMapWindow(own, (Window) 0x1fffffff);
    XSync(own, False);
    XCloseDisplay(own);
}

// The toolkit's X connection, cut as when the X server goes away.
void LoseTheDisplay()
{
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    signal(SIGPIPE, SIG_IGN);  // as players do: a lost socket is an error, not a signal
    shutdown(ConnectionNumber(display), SHUT_RDWR);
    gdk_flush();
}

// Runs the other-toolkit host in MODE as the child: the one that links
// GTK+ 3 for the "linked" modes.
std::function<void()> OtherToolkitHost(const char *mode)
{
    return [mode] {
        const char *program =
            strncmp(mode, "linked", 6) == 0 ? OTHER_TOOLKIT_LINKED_HOST : OTHER_TOOLKIT_HOST;
        execl(program, program, SELECTOR_LIBRARY, mode, (char *) nullptr);
        _exit(127);
    };
}

// A host whose quality setter ends the process, as a player that restarts
// itself with the new settings does: no axes and no resolutions, and the
// fixed host's quality levels Low (current) and High.
const VelquinResolutionList *NoResolutions()
{
    return nullptr;
}
void NoSelectedResolution(int32_t *, int32_t *, VelquinBool *) {}
void IgnoreResolution(int32_t, int32_t, VelquinBool) {}
int32_t FirstLevel()
{
    return 0;
}
void ExitOnLevel(int32_t)
{
    exit(0);
}

void RegisterExitingHost(const Library &lib)
{
    lib.setup(fixed_host::GetAxisDescription, fixed_host::ConfigureAxis, NoResolutions,
              NoSelectedResolution, IgnoreResolution, fixed_host::GetQualityLevels, FirstLevel,
              ExitOnLevel);
}

const char otherToolkitLine[] =
    "Cannot show the dialog: GTK+ 3 is in this process, and GTK+ 2 cannot run beside it";

// ---- Threads ----------------------------------------------------------------

Library threadLib;
pthread_barrier_t bothReady;

void *CallFromThread(void *)
{
    VelquinString title{ "Two threads" }, none{ "" };
    pthread_barrier_wait(&bothReady);
    bool result = threadLib.load(threadLib.handle, &title, &none, &none);
    printf("@Result %d\n", result ? 1 : 0);
    fflush(stdout);
    return nullptr;
}

// Two threads call at the same moment, `rounds` times: one gets the dialog,
// which OK ends, and the other is told that a dialog runs elsewhere.
void TwoThreadsAtOnce(int rounds)
{
    UseTypicalHost();
    threadLib = OpenLibrary();
    RegisterHost(threadLib);
    for (int round = 0; round < rounds; round++) {
        pthread_t threads[2];
        pthread_barrier_init(&bothReady, nullptr, 2);
        RunScript({ WaitForDialog(), Do([] { Click("playButton"); }) });
        for (pthread_t &thread : threads)
            pthread_create(&thread, nullptr, CallFromThread, nullptr);
        for (pthread_t &thread : threads)
            pthread_join(thread, nullptr);
        pthread_barrier_destroy(&bothReady);
    }
}

// ---- Closed standard files --------------------------------------------------

// `dialogs` dialogs with standard output and error closed, reported on a
// descriptor of the test's own; afterwards a file that the host opens
// (which takes descriptor 1) must receive nothing of the library's.
void DialogsWithClosedStandardFiles(int dialogs)
{
    int report = dup(STDOUT_FILENO);
    UseTypicalHost();
    Library lib = OpenLibrary();
    RegisterHost(lib);
    g_main_context_default();  // its wakeup descriptor is the host's, made before
    fflush(stdout);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    for (int i = 0; i < dialogs; i++) {
        VelquinString title{ "Closed files" }, none{ "" };
        RunScript({ WaitForDialog(), Do([] { Click("playButton"); }) });
        bool result = lib.load(lib.handle, &title, &none, &none);
        dprintf(report, "@Result %d\n#stdoutOpenAfter=%d\n", result ? 1 : 0,
                fcntl(STDOUT_FILENO, F_GETFD) != -1);
    }
    char path[] = "/tmp/selector-guest-log-XXXXXX";
    int log = mkstemp(path);
    fflush(stdout);
    dprintf(report, "#logFd=%d\n#logBytes=%ld\n", log, (long) lseek(log, 0, SEEK_END));
    unlink(path);
}

// ---- Exceptions -------------------------------------------------------------

const char *throwFrom = "";  // the callback that throws

void ThrowIfFrom(const char *callback)
{
    if (strcmp(throwFrom, callback) == 0)
        throw std::runtime_error(std::string("thrown by ") + callback);
}

// A C++ host whose callback throws; it catches at its call, then opens a
// second dialog, which must work.
void HostThatThrows(const char *from)
{
    throwFrom = from;
    UseTypicalHost();
    host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
        ThrowIfFrom("ConfigureAxis");
        return 0;
    };
    host.selectedResolution = [](int32_t *width, int32_t *height, VelquinBool *windowed) {
        ThrowIfFrom("GetSelectedResolution");
        *width = 1024;
        *height = 768;
        *windowed = 0;
    };
    Library lib = OpenLibrary();
    RegisterHost(lib);
    RunScript({ WaitForDialog(), Do([] { ActivateRow("inputList", 0, 0); }),
                Forever });  // the exception ends the dialog
    try {
        OpenDialog(lib);
        Fact("caught", "nothing");
    } catch (const std::runtime_error &error) {
        Fact("caught", error.what());
    }
    bool left = LayoutWindowsLeft() > 0 || (DialogXid() && XWindowExists(DialogXid()));
    Fact("windowLeft", left ? "1" : "0");
    throwFrom = "";
    ShowDialogThenOK(lib, 0, {});
}

// ---- A second copy of the library -------------------------------------------

// Another copy of the same library (a player that bundles one, say), opened
// into the global scope first.
void OpenAnotherCopyFirst()
{
    char path[] = "/tmp/selector-guest-copy-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    std::string copy = std::string("cp ") + SELECTOR_LIBRARY + " " + path;
    if (system(copy.c_str()) != 0 || !dlopen(path, RTLD_NOW | RTLD_GLOBAL))
        Fact("error", "no second copy");
    unlink(path);
}

// The typical host's dialog, with another copy opened first, and `keys`
// typed into it, which must end it.
std::function<void()> AnotherCopyFirstThenKeys(const char *keys)
{
    return [keys] {
        OpenAnotherCopyFirst();
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([keys] { SendKeys(keys); }), Forever }, 10);
        OpenDialog(lib);
    };
}

// ---- A large font on a small screen ------------------------------------------

// An X server of 800 x 600 for the child, which points DISPLAY at it; the
// server ends with the child.
bool UseSmallScreen()
{
    static pid_t server;
    std::string display = StartXServer("800x600x24", &server);
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    atexit([] { StopXServer(server); });
    return true;
}

// Whether a widget lies wholly on the screen.
std::string OnScreen(GtkWidget *widget)
{
    GdkRectangle area = WidgetArea(widget);
    GdkScreen *screen = gtk_widget_get_screen(widget);
    return area.x >= 0 && area.y >= 0 && area.x + area.width <= gdk_screen_get_width(screen) &&
                   area.y + area.height <= gdk_screen_get_height(screen)
               ? "1"
               : "0";
}

// ---- The table --------------------------------------------------------------

struct GuestRow {
    const char *name;
    std::function<void()> child;
    std::function<void(const Transcript &)> check;
    bool needsRoot = false;
};

void ExpectExit(const Transcript &run, int status)
{
    EXPECT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, status) << run.Fact("timeout") << run.Fact("error") << "\n"
                                  << run.errors;
}

// A German person's dialog that `ending` ends inside the call, once it is
// drawn, in a host with its own X handlers and an exit handler that
// reports what the host has then.
std::function<void()> EndedInsideTheCall(void (*ending)(const Library &))
{
    return [ending] {
        PersonSpeaksGerman();
        UseTypicalHost();
        InstallHostXHandlers();
        atexit(ReportAtExit);
        static Library lib;
        static void (*end)(const Library &);
        lib = OpenLibrary();
        end = ending;
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { end(lib); }) });
        OpenDialog(lib);
    };
}

// The call refused with its line, GTK+ 3 being in the process.
void ExpectOtherToolkitRefused(const Transcript &run)
{
    ExpectExit(run, 0);
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "0" });
    EXPECT_EQ(run.output, Lines{ otherToolkitLine });
}

void ExpectHostsStateAtExit(const Transcript &run, int status)
{
    ExpectExit(run, status);
    EXPECT_EQ(run.Fact("exitNumber"), "1.5");
    EXPECT_EQ(run.Fact("exitLocale"), "C");
    EXPECT_EQ(run.Fact("hostXHandlers"), "1");
}

const std::vector<GuestRow> &Rows()
{
    static const std::vector<GuestRow> rows = {
        // The host's locale inside its callbacks, while the dialog is German.
        { "callbacks run in the host's C locale, the dialog in German",
          [] {
              PersonSpeaksGerman();
              UseTypicalHost();
              host.describeAxis = [](int32_t index, char *name, char *primary, char *) {
                  if (index == 0)
                      ReportNumbers("callback");
                  snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "%s", index == 0 ? "Horizontal" : "");
                  snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "W");
              };
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, [] { Fact("label", LabelText("screenResolutionLabel")); });
              ReportNumbers("after");
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("callbackNumber"), "1.5");
              EXPECT_EQ(run.Fact("callbackAtof"), "25");
              EXPECT_EQ(run.Fact("label"), Translated(ReadCatalog(CATALOG_SOURCES "/de.po"),
                                                      "Screen resolution"));
              EXPECT_EQ(run.Fact("afterNumber"), "1.5");
              EXPECT_EQ(run.Fact("afterLocale"), "C");
          } },
        // Every way the process ends inside the call gives the host its own
        // locale and X handlers before its exit handlers run.
        { "a setter that ends the process",
          EndedInsideTheCall([](const Library &lib) {
              RegisterExitingHost(lib);
              SetCursor(View("qualityList"), 1);
              Click("playButton");
          }),
          [](const Transcript &run) { ExpectHostsStateAtExit(run, 0); } },
        { "the display goes away", EndedInsideTheCall([](const Library &) { LoseTheDisplay(); }),
          [](const Transcript &run) {
              ExpectHostsStateAtExit(run, 1);  // the toolkit's own end of a lost display
              EXPECT_FALSE(run.HasFact("hostXIOError"));
          } },
        { "Cancel", EndedInsideTheCall([](const Library &) { Click("quitButton"); }),
          [](const Transcript &run) { ExpectHostsStateAtExit(run, 0); } },
        // The host's X handlers are back after the call, and serve its own
        // connection.
        { "the host's X handlers after OK",
          [] {
              UseTypicalHost();
              InstallHostXHandlers();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              for (int dialog = 0; dialog < 2; dialog++) {
                  ShowDialogThenOK(lib, 0, {});
                  ReportXHandlers();
              }
              ProvokeBadWindowOnOwnConnection();
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "1", "1" }));
              EXPECT_EQ(run.Fact("hostXHandlers"), "1");
              EXPECT_EQ(run.Fact("hostXError"), std::to_string(BadWindow));
          } },
        // GTK+ 3 in the process: refused before either toolkit is touched.
        { "GTK+ 3 linked by the host", OtherToolkitHost("linked"),
          [](const Transcript &run) {
              ExpectOtherToolkitRefused(run);
              EXPECT_EQ(run.Fact("gtk3Started"), "0");
          } },
        { "GTK+ 3 linked and started by the host", OtherToolkitHost("linked-started"),
          ExpectOtherToolkitRefused },
        { "GTK+ 3 opened into the global scope", OtherToolkitHost("global"),
          [](const Transcript &run) {
              ExpectOtherToolkitRefused(run);
              EXPECT_EQ(run.Fact("gtk3Started"), "0");
          } },
        { "GTK+ 3 opened privately and started", OtherToolkitHost("local-started"),
          [](const Transcript &run) {
              ExpectOtherToolkitRefused(run);
              EXPECT_EQ(run.Fact("gtk3Init"), "1");
          } },
        { "GTK+ 3 opened privately and never started: no conflict", OtherToolkitHost("local"),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "1024 768 1" });
          } },
        // A game installed setgid "games": the toolkit would end the process.
        { "a setgid host",
          [] {
              if (setresgid(getgid(), 60, 60) != 0)
                  Fact("error", "setresgid");
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              OpenDialog(lib);
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "0" });
              EXPECT_EQ(run.output, Lines{ "Cannot show the dialog: GTK+ does not run in a "
                                           "setuid or setgid process" });
          },
          true },
        { "two threads call at once",
          [] { TwoThreadsAtOnce(6); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              Lines results = run.CallsOf("Result");
              EXPECT_EQ(std::count(results.begin(), results.end(), "1"), 6);
              EXPECT_EQ(std::count(results.begin(), results.end(), "0"), 6);
              EXPECT_EQ(std::count(run.output.begin(), run.output.end(),
                                   "A dialog is already open in another thread; one dialog "
                                   "runs at a time"),
                        6);
          } },
        { "standard output and error closed, 15 dialogs",
          [] { DialogsWithClosedStandardFiles(15); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines(15, "1"));
              EXPECT_EQ(run.Fact("stdoutOpenAfter"), "0");
              EXPECT_EQ(run.Fact("logFd"), "1");
              EXPECT_EQ(run.Fact("logBytes"), "0");
              EXPECT_EQ(run.output, Lines{});
          } },
        { "a fork of a process that showed a dialog",
          [] {
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, {});
              fflush(stdout);
              pid_t child = fork();
              if (child == 0) {
                  RunScript({ WaitForDialog(), Do([] { Click("playButton"); }) });
                  VelquinString title{ "Forked" }, none{ "" };
                  bool result = lib.load(lib.handle, &title, &none, &none);
                  printf("#forkResult=%d\n", result ? 1 : 0);
                  fflush(stdout);
                  _exit(0);
              }
              int status = -1;
              waitpid(child, &status, 0);
              Fact("forkStatus", std::to_string(status));
              ShowDialogThenOK(lib, 0, {});
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("forkResult"), "0");
              EXPECT_EQ(run.Fact("forkStatus"), "0");
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "1", "1" }));
              EXPECT_EQ(std::count_if(run.output.begin(), run.output.end(),
                                      [](const std::string &line) {
                                          return line.rfind("Cannot show the dialog: the toolkit "
                                                            "was started in process ",
                                                            0) == 0;
                                      }),
                        1);
          } },
        // A C++ host's exception comes back from the call, the dialog gone.
        { "an exception from a callback while the dialog is set up",
          [] { HostThatThrows("GetSelectedResolution"); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("caught"), "thrown by GetSelectedResolution");
              EXPECT_EQ(run.Fact("windowLeft"), "0");
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });  // the second dialog's
              EXPECT_EQ(run.CallsOf("GetQualityLevels").size(), 1u);  // skipped after the throw
          } },
        { "an exception from a callback while the dialog runs",
          [] { HostThatThrows("ConfigureAxis"); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("caught"), "thrown by ConfigureAxis");
              EXPECT_EQ(run.Fact("windowLeft"), "0");
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.CallsOf("SetSelectedResolution").size(), 1u);  // the second's
          } },
        // A second copy of the library first in the lookup order.
        { "another copy of the library loaded globally first: Return presses OK",
          AnotherCopyFirstThenKeys("Return"),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "800 600 0" });
          } },
        { "another copy of the library loaded globally first: Escape cancels",
          AnotherCopyFirstThenKeys("Escape"),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{});
              EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{});
          } },
        // A 40-point font on an 800 x 600 screen: the pages scroll, OK stays.
        { "a 40-point font on an 800 x 600 screen",
          [] {
              if (!UseSmallScreen())
                  Fact("error", "no small X server");
              UseFont("Sans 40");
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, [] {
                  GtkWidget *window = Widget("screenSelectorWindow");
                  Fact("windowWidth", std::to_string(window->allocation.width));
                  Fact("okOnScreen", OnScreen(Widget("playButton")));
                  Fact("cancelOnScreen", OnScreen(Widget("quitButton")));
              });
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_LE(atoi(run.Fact("windowWidth").c_str()), 800);
              EXPECT_EQ(run.Fact("okOnScreen"), "1");
              EXPECT_EQ(run.Fact("cancelOnScreen"), "1");
          } },
    };
    return rows;
}

class TheLibrary : public ::testing::TestWithParam<size_t> {};

TEST_P(TheLibrary, LeavesTheHostsProcessAsItFoundIt)
{
    const GuestRow &row = Rows()[GetParam()];
    if (row.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the process a group of its own";
    row.check(RunChild(row.child, 60));
}

INSTANTIATE_TEST_SUITE_P(Guest, TheLibrary, ::testing::Range<size_t>(0, Rows().size()),
                         [](const auto &row) { return CaseName(Rows()[row.param].name); });

}  // namespace
