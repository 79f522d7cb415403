// The library is a guest in the host's process: one row for each way in
// which a real player's process differs from a test's (its locale, its X
// handlers and connection, GTK+ 3 in it, setgid, threads, closed standard
// files, fork, C++ exceptions, a second copy of the library, a large font
// on a small screen, SIGPIPE, a launcher's startup id, a host's main loop,
// thread cancellation, few free descriptors, what the host changes during
// the call, the programs that it starts meanwhile, its standard output's
// orientation and reader, a threaded player's own X connection).  Each row
// runs its host in a child and checks that the process is left as the host
// had it, or that the call says why it cannot run.
#include "loader.h"
#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wchar.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <stdexcept>
#include <vector>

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

// The host's own X handlers, as an SDL-style player installs them; they
// may run on any of the host's threads.
int hostXErrors;

int HostXError(Display *, XErrorEvent *event)
{
    __atomic_add_fetch(&hostXErrors, 1, __ATOMIC_RELAXED);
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

// Whether the host's handlers are the ones in place ("1"), leaving in
// place whatever is.
std::string HostsXHandlersInPlace()
{
    XErrorHandler error = XSetErrorHandler(nullptr);
    XIOErrorHandler io = XSetIOErrorHandler(nullptr);
    XSetErrorHandler(error);
    XSetIOErrorHandler(io);
    return error == HostXError && io == HostXIOError ? "1" : "0";
}

void ReportXHandlers()
{
    Fact("hostXHandlers", HostsXHandlersInPlace());
    fflush(stdout);
}

// The host's SIGPIPE: a handler of its own (SA_SIGINFO and SA_RESTART,
// with SIGUSR1 blocked while it runs), or the default.
volatile sig_atomic_t hostSigpipes;

void HostSigpipe(int, siginfo_t *, void *)
{
    hostSigpipes = hostSigpipes + 1;
}

void InstallHostSigpipe(bool own)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    if (own) {
        action.sa_sigaction = HostSigpipe;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaddset(&action.sa_mask, SIGUSR1);
    }
    sigaction(SIGPIPE, &action, nullptr);
}

// SIGPIPE as it is now: "host" for the host's own handler, flags and mask
// whole, else "default", "ignored" or "other".
std::string SigpipeDisposition()
{
    struct sigaction now;
    sigaction(SIGPIPE, nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
        return "default";
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
        return "ignored";
    int flags = SA_SIGINFO | SA_RESTART;
    bool host = now.sa_sigaction == HostSigpipe && (now.sa_flags & flags) == flags &&
                sigismember(&now.sa_mask, SIGUSR1) == 1;
    return host ? "host" : "other";
}

// The launcher's startup notification id, as a desktop's launcher sets it.
const char startupId[] = "launcher-4242-game_TIME123";

std::string StartupId()
{
    const char *id = getenv("DESKTOP_STARTUP_ID");
    return id ? id : "<unset>";
}

// The environment in an array of the host's own, as a host that builds it
// and assigns `environ` has it; "host's" while `environ` is still that
// array.  A copy made while other threads read the old one frees it under
// them.
std::vector<char *> hostEnvironment;

void UseHostsEnvironmentArray()
{
    for (char **entry = environ; *entry; entry++)
        hostEnvironment.push_back(*entry);
    hostEnvironment.push_back(nullptr);
    environ = hostEnvironment.data();
}

std::string EnvironmentArray()
{
    return environ == hostEnvironment.data() ? "host's" : "replaced";
}

// The startup id that the dialog gives the window manager, which looks on
// the window and then on its client leader.
std::string TextProperty(Display *display, Window window, const char *name, Atom type)
{
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string text = "<none>";

    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data && actual == type)
        text = format == 8 ? std::string((const char *) data, count)
                           : std::to_string(*(const Window *) data);
    XFree(data);
    return text;
}

std::string DialogStartupId()
{
    GdkWindow *window = gtk_widget_get_window(Widget(WINDOW_ID));
    Display *display = GDK_WINDOW_XDISPLAY(window);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string id = TextProperty(display, GDK_WINDOW_XID(window), "_NET_STARTUP_ID", utf8);
    std::string leader = TextProperty(display, GDK_WINDOW_XID(window), "WM_CLIENT_LEADER",
                                      XA_WINDOW);

    if (id != "<none>" || leader == "<none>")
        return id;
    return TextProperty(display, std::stoul(leader), "_NET_STARTUP_ID", utf8);
}

// What the host's exit handlers see when the process ends inside the call.
void ReportAtExit()
{
    ReportNumbers("exit");
    ReportXHandlers();
    Fact("exitSigpipe", SigpipeDisposition());
    Fact("exitStartupId", StartupId());
    fflush(stdout);
}

// A BadWindow on a connection of the host's, from whichever thread.
void ProvokeBadWindow(Display *display)
{
    XMapWindow(display, (Window) 0x1fffffff);
    XSync(display, False);
}

Display *OpenHostConnection()
{
    Display *own = XOpenDisplay(nullptr);
    if (!own)
        Fact("error", "no connection of the host's own");
    return own;
}

// A BadWindow on the host's own connection, which its handler must get.
void ProvokeBadWindowOnOwnConnection()
{
    Display *own = OpenHostConnection();
    if (!own)
        return;
    ProvokeBadWindow(own);
    XCloseDisplay(own);
}

// The toolkit's X connection, cut as when the X server goes away.
void LoseTheDisplay()
{
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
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
        RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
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
        RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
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
    RunScript({ WaitForDialog(), Do([] { ActivateRow(INPUT_LIST_ID, 0, 0); }),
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

// ---- An SDL-style host's own X connection ------------------------------------

Display *hostDisplay;        // opened by the host before the call
const char *provokeIn = "";  // the callback that makes an X error on it
bool cutConnection;          // an I/O error there instead of a BadWindow

void ProvokeIn(const char *callback)
{
    if (strcmp(provokeIn, callback) != 0)
        return;
    Fact("provokedIn", callback);
    fflush(stdout);
    if (cutConnection) {
        shutdown(ConnectionNumber(hostDisplay), SHUT_RDWR);
        XSync(hostDisplay, False);
    } else {
        ProvokeBadWindow(hostDisplay);
    }
}

void SetResolutionProvoking(int32_t width, int32_t height, VelquinBool windowed)
{
    ProvokeIn("SetSelectedResolution");  // as when it applies the new mode
    fixed_host::SetSelectedResolution(width, height, windowed);
}

int32_t SelectedQualityProvoking()
{
    ProvokeIn("GetSelectedQualityLevel");
    return fixed_host::GetSelectedQualityLevel();
}

// The fixed host's dialog, with `callback` making an X error (or, `cut`,
// an I/O error) on the host's own connection; OK once the window is
// mapped.
std::function<void()> HostConnectionErrorIn(const char *callback, bool cut)
{
    return [callback, cut] {
        provokeIn = callback;
        cutConnection = cut;
        hostDisplay = OpenHostConnection();
        InstallHostXHandlers();
        Library lib = OpenLibrary();
        lib.setup(fixed_host::GetAxisDescription, fixed_host::ConfigureAxis,
                  fixed_host::GetResolutions, fixed_host::GetSelectedResolution,
                  SetResolutionProvoking, fixed_host::GetQualityLevels, SelectedQualityProvoking,
                  fixed_host::SetSelectedQualityLevel);
        RunScript({ [] {
                       GtkWidget *window = Widget(WINDOW_ID);
                       return window && gtk_widget_get_mapped(window);
                   },
                    Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib);
        ReportXHandlers();
    };
}

// ---- Host threads -----------------------------------------------------------

sem_t dialogShown, hostThreadDone;

// Steps that let the host's other thread go once the dialog is drawn, and
// wait until it posts `done`.
std::vector<Step> LetHostThreadGo(sem_t *done)
{
    return { WaitForDialog(), Do([] { sem_post(&dialogShown); }),
             [done] { return sem_trywait(done) == 0; } };
}

// The SDL-style host's own thread makes X errors on its connection while
// the dialog is open.
const int threadXErrors = 50;

void *MakeXErrorsWhileDialogShown(void *)
{
    sem_wait(&dialogShown);
    for (int i = 0; i < threadXErrors; i++)
        ProvokeBadWindow(hostDisplay);
    sem_post(&hostThreadDone);
    return nullptr;
}

void XErrorsFromHostThread()
{
    XInitThreads();
    hostDisplay = OpenHostConnection();
    InstallHostXHandlers();
    UseTypicalHost();
    Library lib = OpenLibrary();
    RegisterHost(lib);
    sem_init(&dialogShown, 0, 0);
    sem_init(&hostThreadDone, 0, 0);
    pthread_t thread;
    pthread_create(&thread, nullptr, MakeXErrorsWhileDialogShown, nullptr);
    std::vector<Step> steps = LetHostThreadGo(&hostThreadDone);
    steps.push_back(Do([] { Click(OK_BUTTON_ID); }));
    RunScript(steps);
    OpenDialog(lib);
    pthread_join(thread, nullptr);
    Fact("hostXErrors", std::to_string(__atomic_load_n(&hostXErrors, __ATOMIC_RELAXED)));
    ReportXHandlers();
}

// An audio or GIO helper of the host's runs a loop on the default main
// context when the dialog is asked for; once it ends, a dialog can run.
GMainLoop *hostLoop;
sem_t hostLoopRunning;

void *RunHostLoop(void *)
{
    g_main_loop_run(hostLoop);
    return nullptr;
}

void MainLoopOnHostThread()
{
    UseTypicalHost();
    Library lib = OpenLibrary();
    RegisterHost(lib);
    hostLoop = g_main_loop_new(nullptr, FALSE);
    sem_init(&hostLoopRunning, 0, 0);
    g_idle_add([](gpointer) -> gboolean {
        sem_post(&hostLoopRunning);
        return FALSE;
    }, nullptr);
    pthread_t thread;
    pthread_create(&thread, nullptr, RunHostLoop, nullptr);
    sem_wait(&hostLoopRunning);
    OpenDialog(lib);
    g_main_loop_quit(hostLoop);
    pthread_join(thread, nullptr);
    ShowDialogThenOK(lib, 0, {});
}

// ---- A worker's dialog, cancelled while it is open --------------------------

// What the host's ConfigureAxis does with the thread's cancellation, for
// an activation after the cancel: nothing (and no activation), enables it
// and returns, or enables it and acts on the cancel.
enum class OnCancel { Nothing, CallbackEnables, CallbackActs };

Library workerLib;
sem_t workerCancelled;
bool workerResult;

void *DialogOnWorker(void *)
{
    VelquinString title{ "Worker" }, none{ "" };
    workerResult = workerLib.load(workerLib.handle, &title, &none, &none);
    pthread_testcancel();  // the launcher's next cancellation point
    return nullptr;
}

// A launcher runs the German person's dialog on a worker thread and
// cancels it once the dialog is drawn; then OK (after an activation, for
// the callback modes).  The main thread then reports and asks for a
// dialog of its own.
std::function<void()> WorkerCancelled(OnCancel mode)
{
    return [mode] {
        static OnCancel onCancel;
        onCancel = mode;
        PersonSpeaksGerman();
        UseTypicalHost();
        InstallHostXHandlers();
        atexit(ReportAtExit);
        host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
            int state;
            pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
            if (onCancel == OnCancel::CallbackActs)
                pthread_testcancel();
            return 0;
        };
        workerLib = OpenLibrary();
        RegisterHost(workerLib);
        sem_init(&dialogShown, 0, 0);
        sem_init(&workerCancelled, 0, 0);
        std::vector<Step> steps = LetHostThreadGo(&workerCancelled);
        if (mode != OnCancel::Nothing)
            steps.push_back(Do([] { ActivateRow(INPUT_LIST_ID, 0, 0); }));
        steps.push_back(Do([] { Click(OK_BUTTON_ID); }));
        RunScript(steps);
        pthread_t worker;
        void *end = nullptr;
        pthread_create(&worker, nullptr, DialogOnWorker, nullptr);
        sem_wait(&dialogShown);
        pthread_cancel(worker);
        sem_post(&workerCancelled);
        pthread_join(worker, &end);
        Fact("workerCancelled", end == PTHREAD_CANCELED ? "1" : "0");
        Fact("workerResult", workerResult ? "1" : "0");
        Fact("windowLeft", DialogXid() && XWindowExists(DialogXid()) ? "1" : "0");
        ReportNumbers("after");
        ShowDialogThenOK(workerLib, 0, {});
    };
}

// ---- What the host changes during the call ---------------------------------

// A write of the host's to a pipe that nobody reads any more, as to a
// closed socket: "EPIPE" where SIGPIPE is ignored or handled.
std::string WriteToClosedPipe()
{
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    close(ends[0]);
    bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
    close(ends[1]);
    return failed ? "EPIPE" : "written";
}

// The fixed host, whose resolution setter (called on OK) runs `change`.
void (*changeInSetter)();

void SetResolutionChanging(int32_t width, int32_t height, VelquinBool windowed)
{
    changeInSetter();
    fixed_host::SetSelectedResolution(width, height, windowed);
}

// A German person's dialog in which the host's setter runs `change`; the
// host starts with the default SIGPIPE and X handlers, in the C locale.
std::function<void()> SetterChanges(void (*change)(), const std::function<void()> &report)
{
    return [change, report] {
        PersonSpeaksGerman();
        changeInSetter = change;
        Library lib = OpenLibrary();
        lib.setup(fixed_host::GetAxisDescription, fixed_host::ConfigureAxis,
                  fixed_host::GetResolutions, fixed_host::GetSelectedResolution,
                  SetResolutionChanging, fixed_host::GetQualityLevels,
                  fixed_host::GetSelectedQualityLevel, fixed_host::SetSelectedQualityLevel);
        RunScript({ [] {
                       GtkWidget *window = Widget(WINDOW_ID);
                       return window && gtk_widget_get_mapped(window);
                   },
                    Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib);
        report();
    };
}

// The host's network thread ignores SIGPIPE while the dialog is open.
void *IgnoreSigpipeWhileDialogShown(void *)
{
    sem_wait(&dialogShown);
    signal(SIGPIPE, SIG_IGN);
    sem_post(&hostThreadDone);
    return nullptr;
}

// `thread` runs while the typical host's dialog is drawn; OK once it is
// done.
void WhileDialogShown(void *(*thread)(void *))
{
    UseTypicalHost();
    Library lib = OpenLibrary();
    RegisterHost(lib);
    sem_init(&dialogShown, 0, 0);
    sem_init(&hostThreadDone, 0, 0);
    pthread_t other;
    pthread_create(&other, nullptr, thread, nullptr);
    std::vector<Step> steps = LetHostThreadGo(&hostThreadDone);
    steps.push_back(Do([] { Click(OK_BUTTON_ID); }));
    RunScript(steps);
    OpenDialog(lib);
    pthread_join(other, nullptr);
}

// ---- Programs that the host starts during the call --------------------------

// Starts the kind of helper that a player runs ("yes | head" ending
// quietly of SIGPIPE), and reports whether it printed "Broken pipe" and
// whether it inherited SIGPIPE ignored or blocked.
void StartHelperProgram()
{
    FILE *child = popen("(yes | head -n 1 >/dev/null) 2>&1; "
                        "grep -E '^Sig(Ign|Blk)' /proc/self/status",
                        "r");
    std::string text;
    char buffer[256];
    while (child && fgets(buffer, sizeof buffer, child))
        text += buffer;
    if (child)
        pclose(child);
    auto sigpipeIn = [&text](const char *field) {
        size_t at = text.find(field);
        if (at == std::string::npos)
            return std::string("?");
        unsigned long long mask = strtoull(text.c_str() + at + strlen(field), nullptr, 16);
        return std::string(mask & (1ull << (SIGPIPE - 1)) ? "1" : "0");
    };
    Fact("childBrokenPipe", text.find("Broken pipe") != std::string::npos ? "1" : "0");
    Fact("childSigpipeIgnored", sigpipeIn("SigIgn:"));
    Fact("childSigpipeBlocked", sigpipeIn("SigBlk:"));
    fflush(stdout);
}

void *StartHelperWhileDialogShown(void *)
{
    sem_wait(&dialogShown);
    StartHelperProgram();
    sem_post(&hostThreadDone);
    return nullptr;
}

// ---- The host's standard output ---------------------------------------------

// A host whose callbacks print nothing; OK is pressed 200 ms into the
// dialog's loop.
void QuietResolution(int32_t, int32_t, VelquinBool) {}
void QuietLevel(int32_t) {}

bool QuietDialog(const Library &lib)
{
    lib.setup(fixed_host::GetAxisDescription, fixed_host::ConfigureAxis,
              fixed_host::GetResolutions, fixed_host::GetSelectedResolution, QuietResolution,
              fixed_host::GetQualityLevels, fixed_host::GetSelectedQualityLevel, QuietLevel);
    fixed_host::pressOK = (fixed_host::PressFunc) RequireSymbol(lib.handle, "OnScreenSelectorOK");
    g_timeout_add(200, fixed_host::PressOK, nullptr);
    VelquinString title{ "Quiet" }, none{ "" };
    return lib.load(lib.handle, &title, &none, &none);
}

// Stdout as in a process that has not used it yet: the test's runner has,
// before the child was forked from it.
void UnusedStdout()
{
    int out = dup(STDOUT_FILENO);
    if (!freopen("/dev/null", "w", stdout) || dup2(out, STDOUT_FILENO) < 0)
        _exit(4);
    close(out);
}

// The quiet host's dialog, its stdout wide (`wide`) or never used before;
// it writes its result wide afterwards, with stdout's orientation then.
void WideHost(bool wide)
{
    UnusedStdout();
    if (wide && (fwide(stdout, 1) <= 0 || wprintf(L"#wideBefore=1\n") < 0))
        _exit(4);
    Library lib = OpenLibrary();
    bool result = QuietDialog(lib);
    int orientation = fwide(stdout, 0);
    wprintf(L"@Result %d\n#orientationAfter=%d\n", result ? 1 : 0, orientation);
}

// The quiet host's dialog with its stdout a pipe that nobody reads (its
// reader has gone), reported on a descriptor of the test's own; the host
// then ends by returning.
void HostWithUnreadStdout()
{
    int report = dup(STDOUT_FILENO), ends[2];
    if (pipe(ends) != 0)
        _exit(4);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    Library lib = OpenLibrary();
    bool result = QuietDialog(lib);
    dprintf(report, "@Result %d\n", result ? 1 : 0);
}

// ---- A threaded player's own connection from the first instant --------------

// Its own thread pumps its own connection (a round trip every quarter of
// a millisecond, a BadWindow on every eighth) from before the first call
// until the dialog has ended: a few of its errors arrive while the
// toolkit opens its display.
int pumpedErrors;
volatile bool pumping;

int CountHostXError(Display *, XErrorEvent *)
{
    __atomic_add_fetch(&pumpedErrors, 1, __ATOMIC_RELAXED);
    return 0;
}

void *PumpHostConnection(void *)
{
    for (int round = 0; __atomic_load_n(&pumping, __ATOMIC_ACQUIRE); round++) {
        if (round % 8 == 0)
            XMapWindow(hostDisplay, (Window) 0x1fffffff);
        XSync(hostDisplay, False);
        usleep(250);
    }
    return nullptr;
}

void ThreadedPlayersFirstCall()
{
    XInitThreads();
    hostDisplay = OpenHostConnection();
    XSetErrorHandler(CountHostXError);
    UseTypicalHost();
    Library lib = OpenLibrary();
    RegisterHost(lib);
    pumping = true;
    pthread_t pump;
    pthread_create(&pump, nullptr, PumpHostConnection, nullptr);
    while (__atomic_load_n(&pumpedErrors, __ATOMIC_RELAXED) == 0)
        sched_yield();
    RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
    OpenDialog(lib);
    int duringCall = __atomic_load_n(&pumpedErrors, __ATOMIC_RELAXED);
    __atomic_store_n(&pumping, false, __ATOMIC_RELEASE);
    pthread_join(pump, nullptr);
    Fact("errorsReachedHost", duringCall > 1 ? "1" : "0");
}

// `runs` threaded players one after the other, each in a process of its
// own, as each first call must be; counts those that ended with status 0.
void ThreadedPlayers(int runs)
{
    int ended = 0;
    std::string statuses;
    for (int run = 0; run < runs; run++) {
        fflush(stdout);
        pid_t player = fork();
        if (player == 0) {
            ThreadedPlayersFirstCall();
            exit(0);
        }
        int status = -1;
        waitpid(player, &status, 0);
        ended += WIFEXITED(status) && WEXITSTATUS(status) == 0;
        statuses += (statuses.empty() ? "" : " ") +
                    (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                       : "signal " + std::to_string(WTERMSIG(status)));
    }
    Fact("endedWell", std::to_string(ended));
    Fact("statuses", statuses);
}

// ---- Few free descriptors ---------------------------------------------------

rlim_t hostDescriptorLimit;

// Leaves exactly `count` descriptors free: the gaps below the highest open
// one filled, the soft limit just above it.
void LeaveFreeDescriptors(int count)
{
    int top = 0;
    for (int fd = 0; fd < 1024; fd++)
        if (fcntl(fd, F_GETFD) != -1)
            top = fd;
    for (int fd = 0; fd < top; fd++)
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDONLY);  // the lowest free one: this gap
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    hostDescriptorLimit = limit.rlim_cur;
    limit.rlim_cur = top + 1 + count;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void RestoreDescriptorLimit()
{
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = hostDescriptorLimit;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// A call with `count` free descriptors; `dialog` shows one and presses OK,
// else the call is expected to be refused.
void CallWithFreeDescriptors(const Library &lib, int count, bool dialog)
{
    if (dialog)
        RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
    LeaveFreeDescriptors(count);
    OpenDialog(lib);
    RestoreDescriptorLimit();
}

// The first call with `count` free descriptors, in a process whose
// default main context the toolkit would make; then, for `thenWithContext`,
// one with that many free once the host has made the context.
std::function<void()> FirstCallWithFreeDescriptors(int count, int thenWithContext = -1)
{
    return [count, thenWithContext] {
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        CallWithFreeDescriptors(lib, count, false);
        if (thenWithContext >= 0)
            CallWithFreeDescriptors(lib, thenWithContext, true);  // its script makes the context
    };
}

const std::string fewDescriptorsLine = "Cannot show the dialog: too few free file descriptors ";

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
        InstallHostSigpipe(true);
        setenv("DESKTOP_STARTUP_ID", startupId, 1);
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
    EXPECT_EQ(run.Fact("exitSigpipe"), "host");
    EXPECT_EQ(run.Fact("exitStartupId"), startupId);
}

// The host's handler got the BadWindow made inside `callback`, and the
// dialog went on to OK.
void ExpectHostGotBadWindow(const Transcript &run, const char *callback)
{
    ExpectExit(run, 0);
    EXPECT_EQ(run.Fact("provokedIn"), callback);
    EXPECT_EQ(run.Fact("hostXError"), std::to_string(BadWindow));
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.Fact("hostXHandlers"), "1");
}

// The cancelled worker's call ran to OK and returned true; the cancel then
// ended the thread, nothing of the dialog left, and the main thread's own
// dialog ran.
void ExpectCancelAfterTheCall(const Transcript &run)
{
    ExpectExit(run, 0);
    EXPECT_EQ(run.Fact("workerResult"), "1");
    EXPECT_EQ(run.Fact("workerCancelled"), "1");
    EXPECT_EQ(run.CallsOf("SetSelectedResolution").size(), 2u);
    EXPECT_EQ(run.Fact("windowLeft"), "0");
    EXPECT_EQ(run.Fact("afterLocale"), "C");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });  // the main thread's
}

// `line`, then a dialog's start-up lines.
Lines ThenPreloaded(const std::string &line)
{
    Lines lines = { line };
    lines.insert(lines.end(), PreloadedTypeLines().begin(), PreloadedTypeLines().end());
    return lines;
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
              ShowDialogThenOK(lib, 0, [] { Fact("label", LabelText(RESOLUTION_LABEL_ID)); });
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
              SetCursor(View(QUALITY_LIST_ID), 1);
              Click(OK_BUTTON_ID);
          }),
          [](const Transcript &run) { ExpectHostsStateAtExit(run, 0); } },
        { "the display goes away", EndedInsideTheCall([](const Library &) { LoseTheDisplay(); }),
          [](const Transcript &run) {
              ExpectHostsStateAtExit(run, 1);  // the toolkit's own end of a lost display
              EXPECT_FALSE(run.HasFact("hostXIOError"));
          } },
        { "Cancel", EndedInsideTheCall([](const Library &) { Click(CANCEL_BUTTON_ID); }),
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
        { "the host's X handlers after a call without a display, then one with",
          [] {
              UseTypicalHost();
              InstallHostXHandlers();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              std::string display = getenv("DISPLAY");
              unsetenv("DISPLAY");
              OpenDialog(lib);
              Fact("handlersWithoutDisplay", HostsXHandlersInPlace());
              setenv("DISPLAY", display.c_str(), 1);
              ShowDialogThenOK(lib, 0, {});
              ReportXHandlers();
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "0", "1" }));
              EXPECT_EQ(run.output, ThenPreloaded("Error initializing Gtk+"));
              EXPECT_EQ(run.Fact("handlersWithoutDisplay"), "1");
              EXPECT_EQ(run.Fact("hostXHandlers"), "1");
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
                  RunScript({ WaitForDialog(), Do([] { Click(OK_BUTTON_ID); }) });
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
                  GtkWidget *window = Widget(WINDOW_ID);
                  Fact("windowWidth", std::to_string(window->allocation.width));
                  Fact("okOnScreen", OnScreen(Widget(OK_BUTTON_ID)));
                  Fact("cancelOnScreen", OnScreen(Widget(CANCEL_BUTTON_ID)));
              });
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_LE(atoi(run.Fact("windowWidth").c_str()), 800);
              EXPECT_EQ(run.Fact("okOnScreen"), "1");
              EXPECT_EQ(run.Fact("cancelOnScreen"), "1");
          } },
        // An SDL-style host's own X connection: its errors go to its own
        // handlers, inside callbacks and from its own threads.
        { "a BadWindow on the host's own connection inside SetSelectedResolution",
          HostConnectionErrorIn("SetSelectedResolution", false),
          [](const Transcript &run) { ExpectHostGotBadWindow(run, "SetSelectedResolution"); } },
        { "a BadWindow on the host's own connection inside GetSelectedQualityLevel",
          HostConnectionErrorIn("GetSelectedQualityLevel", false),
          [](const Transcript &run) { ExpectHostGotBadWindow(run, "GetSelectedQualityLevel"); } },
        { "the host's own connection lost inside SetSelectedResolution",
          HostConnectionErrorIn("SetSelectedResolution", true),
          [](const Transcript &run) {
              ExpectExit(run, 7);  // the end that the host's own I/O handler makes
              EXPECT_EQ(run.Fact("provokedIn"), "SetSelectedResolution");
              EXPECT_EQ(run.Fact("hostXIOError"), "1");
          } },
        { "X errors from the host's own thread while the dialog is open",
          [] { XErrorsFromHostThread(); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("hostXErrors"), std::to_string(threadXErrors));
              EXPECT_EQ(run.Fact("hostXHandlers"), "1");
          } },
        // A host thread's loop on the default main context would dispatch
        // the dialog's events: refused until it ends.
        { "a host thread runs the default main context", [] { MainLoopOnHostThread(); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "0", "1" }));
              EXPECT_EQ(run.output, ThenPreloaded("Cannot show the dialog: another thread runs "
                                                  "GLib's default main context, where the "
                                                  "dialog's events would be handled"));
          } },
        // SIGPIPE and the launcher's startup id, which the toolkit's start
        // changes, as the host had them.
        { "a host's own SIGPIPE handler, two dialogs",
          [] {
              InstallHostSigpipe(true);
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, {});
              ShowDialogThenOK(lib, 0, {});
              Fact("sigpipe", SigpipeDisposition());
              raise(SIGPIPE);
              Fact("hostSigpipes", std::to_string(hostSigpipes));
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "1", "1" }));
              EXPECT_EQ(run.Fact("sigpipe"), "host");
              EXPECT_EQ(run.Fact("hostSigpipes"), "1");
          } },
        { "the default SIGPIPE",
          [] {
              InstallHostSigpipe(false);
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, {});
              Fact("sigpipe", SigpipeDisposition());
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("sigpipe"), "default");
          } },
        // The dialog takes the id, which stays the host's, and the
        // environment is never copied under the threads that read it.
        { "a launcher's DESKTOP_STARTUP_ID",
          [] {
              setenv("DESKTOP_STARTUP_ID", startupId, 1);
              UseHostsEnvironmentArray();
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, [] {
                  Fact("dialogStartupId", DialogStartupId());
                  Fact("environmentDuringCall", EnvironmentArray());
              });
              Fact("startupId", StartupId());
              Fact("environment", EnvironmentArray());
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("dialogStartupId"), startupId);
              EXPECT_EQ(run.Fact("startupId"), startupId);
              EXPECT_EQ(run.Fact("environmentDuringCall"), "host's");
              EXPECT_EQ(run.Fact("environment"), "host's");
          } },
        // What the host changes during the call, from a setter or from
        // another thread, is the host's and stays.
        { "a host thread ignores SIGPIPE while the dialog is open",
          [] {
              WhileDialogShown(IgnoreSigpipeWhileDialogShown);
              Fact("sigpipe", SigpipeDisposition());
              Fact("write", WriteToClosedPipe());
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("sigpipe"), "ignored");
              EXPECT_EQ(run.Fact("write"), "EPIPE");
          } },
        { "a setter installs a SIGPIPE handler",
          SetterChanges([] { InstallHostSigpipe(true); },
                        [] {
                            Fact("sigpipe", SigpipeDisposition());
                            raise(SIGPIPE);
                            Fact("hostSigpipes", std::to_string(hostSigpipes));
                        }),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("sigpipe"), "host");
              EXPECT_EQ(run.Fact("hostSigpipes"), "1");
          } },
        { "a setter installs X handlers",
          SetterChanges(InstallHostXHandlers,
                        [] {
                            ReportXHandlers();
                            ProvokeBadWindowOnOwnConnection();
                        }),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("hostXHandlers"), "1");
              EXPECT_EQ(run.Fact("hostXError"), std::to_string(BadWindow));
          } },
        { "a setter calls setlocale",
          SetterChanges([] { setlocale(LC_ALL, "de_DE.UTF-8"); },
                        [] { ReportNumbers("after"); }),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("afterLocale"), "de_DE.UTF-8");
              EXPECT_EQ(run.Fact("afterNumber"), "1,5");
          } },
        { "a setter gives its thread a locale of its own",
          SetterChanges([] { uselocale(newlocale(LC_ALL_MASK, "de_DE.UTF-8", (locale_t) 0)); },
                        [] { ReportNumbers("after"); }),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("afterLocale"), "C");
              EXPECT_EQ(run.Fact("afterNumber"), "1,5");
          } },
        // Programs that the host starts during the call inherit its
        // signals: a "yes | head" helper ends quietly of SIGPIPE.
        { "a setter starts a program",
          SetterChanges(StartHelperProgram, [] {}),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("childBrokenPipe"), "0");
              EXPECT_EQ(run.Fact("childSigpipeIgnored"), "0");
              EXPECT_EQ(run.Fact("childSigpipeBlocked"), "0");
          } },
        { "a host thread starts a program while the dialog is open",
          [] { WhileDialogShown(StartHelperWhileDialogShown); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("childBrokenPipe"), "0");
              EXPECT_EQ(run.Fact("childSigpipeIgnored"), "0");
              EXPECT_EQ(run.Fact("childSigpipeBlocked"), "0");
          } },
        // The library's lines leave stdout's orientation as the host had
        // it, and none waits in its buffer.
        { "a host that has not used stdout writes wide after the call",
          [] { WideHost(false); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("orientationAfter"), "0");
              EXPECT_EQ(run.output, PreloadedTypeLines());
          } },
        { "a host whose stdout is wide",
          [] { WideHost(true); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
              EXPECT_EQ(run.Fact("orientationAfter"), "1");
              EXPECT_EQ(run.output, PreloadedTypeLines());
          } },
        { "a quiet host whose stdout is a pipe that nobody reads",
          [] { HostWithUnreadStdout(); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
          } },
        // A threaded player's X errors from the first instant of the first
        // call reach its own handler, and never end the process.
        { "a threaded player pumps its own connection from the first instant, 12 first calls",
          [] { ThreadedPlayers(12); },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.Fact("endedWell"), "12") << run.Fact("statuses") << "\n" << run.errors;
              EXPECT_EQ(run.CallsOf("Result"), Lines(12, "1"));
              EXPECT_EQ(run.Fact("errorsReachedHost"), "1");
          } },
        // A cancel of the dialog's thread acts once the call has returned.
        { "a worker's dialog cancelled while it is open", WorkerCancelled(OnCancel::Nothing),
          ExpectCancelAfterTheCall },
        { "a worker's dialog cancelled, and a callback that enables cancellation",
          WorkerCancelled(OnCancel::CallbackEnables),
          [](const Transcript &run) {
              ExpectCancelAfterTheCall(run);
              EXPECT_EQ(run.CallsOf("ConfigureAxis"), Lines{ "0 0" });
          } },
        { "a worker's dialog cancelled, and a callback that acts on the cancel",
          WorkerCancelled(OnCancel::CallbackActs),
          [](const Transcript &run) {
              ExpectExit(run, 1);
              EXPECT_EQ(run.output, WithPreloaded({ "A host callback ended its thread "
                                                    "(pthread_exit, or a cancel acted on), "
                                                    "which the dialog cannot survive; the "
                                                    "process ends" }));
              EXPECT_EQ(run.Fact("exitLocale"), "C");
              EXPECT_EQ(run.Fact("hostXHandlers"), "1");
              EXPECT_FALSE(run.HasFact("workerCancelled"));
          } },
        // Few free descriptors: refused before the toolkit starts, which
        // needs three besides the main context's wakeup, or one later.
        { "one free descriptor, then three once the host made the main context",
          FirstCallWithFreeDescriptors(1, 3),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "0", "1" }));
              EXPECT_EQ(run.output, ThenPreloaded(fewDescriptorsLine + "(1; the toolkit needs 3)"));
          } },
        { "no free descriptor", FirstCallWithFreeDescriptors(0),
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines{ "0" });
              EXPECT_EQ(run.output, Lines{ fewDescriptorsLine + "(0; the toolkit needs 3)" });
          } },
        { "after a dialog, none free is refused and one is served",
          [] {
              UseTypicalHost();
              Library lib = OpenLibrary();
              RegisterHost(lib);
              ShowDialogThenOK(lib, 0, {});
              CallWithFreeDescriptors(lib, 0, false);
              CallWithFreeDescriptors(lib, 1, true);
          },
          [](const Transcript &run) {
              ExpectExit(run, 0);
              EXPECT_EQ(run.CallsOf("Result"), Lines({ "1", "0", "1" }));
              Lines lines = ThenPreloaded(fewDescriptorsLine + "(0; the toolkit needs 1)");
              lines.insert(lines.begin(), PreloadedTypeLines().begin(), PreloadedTypeLines().end());
              EXPECT_EQ(run.output, lines);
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
