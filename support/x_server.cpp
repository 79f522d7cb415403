// X servers of a screen size of their own, for cases that need one, and
// real window managers on them.
#include "host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <vector>

// A line from `fd`, without its newline.  The server writes its display
// number and the newline apart, and ends when the pipe is closed between
// them: read up to the newline.
static std::string ReadLine(int fd)
{
    std::string line;
    char c;

    for (;;) {
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || c == '\n')
            return line;
        line += c;
    }
}

// -displayfd: Xvfb takes a free display and writes its number once it
// accepts clients.  -noreset: the last client to leave would otherwise
// reset the server, and with it the root window's properties.
std::string StartXServer(const char *screen, pid_t *server)
{
    int ready[2];
    if (pipe(ready) != 0)
        return "";
    *server = fork();
    if (*server == 0) {
        close(ready[0]);
        std::string fd = std::to_string(ready[1]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
               "tcp", "-noreset", (char *) nullptr);
        _exit(127);
    }
    close(ready[1]);
    std::string number = ReadLine(ready[0]);
    close(ready[0]);
    if (number.empty()) {
        StopXServer(*server);
        return "";
    }
    return ":" + number;
}

void StopXServer(pid_t server)
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

// ---- Window managers ----------------------------------------------------------

// How long a window manager may take to start, xfwm4 with its session bus
// and settings daemon on a busy machine.
static const int kManagerStartSeconds = 30;

// The window manager's home, for the settings that each writes there on
// its first start, instead of the person's; and the panel started beside
// it, if any.
static std::string managerHome;
static pid_t panel = -1;

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static void WriteFile(const std::string &path, const char *text)
{
    FILE *file = fopen(path.c_str(), "w");
    if (file) {
        fputs(text, file);
        fclose(file);
    }
}

// The file that awesome's configuration writes once it has run to its end.
static std::string AwesomeReady()
{
    return managerHome + "/awesome-ready";
}

// fluxbox's style would start a program to draw the desktop's picture,
// one that may put a message window of its own on the screen.  awesome
// runs its stock configuration, with its bar at the top or without it,
// and says when it has run it.  enlightenment needs a home made for it, or
// it opens its first-start wizard.
static bool PrepareHome(const std::string &name)
{
    if (name == "fluxbox") {
        std::string folder = managerHome + "/.fluxbox";
        mkdir(folder.c_str(), 0700);
        WriteFile(folder + "/overlay", "background: none\n");
    } else if (name == "awesome" || name == "awesome-no-bar") {
        std::string folder = managerHome + "/.config";
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/awesome").c_str(), 0700);
        std::string rc = "dofile(\"/etc/xdg/awesome/rc.lua\")\n";
        if (name == "awesome-no-bar")
            rc += "for s in screen do s.mywibox:remove() end\n";
        rc += "io.open(\"" + AwesomeReady() + "\", \"w\"):close()\n";
        WriteFile(folder + "/awesome/rc.lua", rc.c_str());
    } else if (name == "enlightenment") {
        std::string command = std::string("python3 " SELECTOR_SUPPORT_DIR
                                          "/enlightenment-home.py ") + managerHome;
        return system(command.c_str()) == 0;
    }
    return true;
}

// xfwm4, kwin and enlightenment need a session bus for their settings (one
// that enlightenment started itself would outlive it); their toolkits are
// kept off the accessibility bus, which would outlive them.  kwin runs
// without compositing, which the X server cannot give it.
static void ExecWindowManager(const std::string &name, const std::string &display)
{
    int quiet = open("/dev/null", O_RDWR);

    setsid();
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", managerHome.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("KWIN_COMPOSE", "N", 1);
    // enlightenment starts as after a restart of its own: without its
    // welcome screen, which covers the screen for seconds and takes no
    // clicks.
    setenv("E_RESTART", "1", 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (name == "xfwm4")
        execlp("dbus-run-session", "dbus-run-session", "--", "xfwm4", "--compositor=off",
               (char *) nullptr);
    else if (name == "kwin_x11")
        execlp("dbus-run-session", "dbus-run-session", "--", "kwin_x11", (char *) nullptr);
    else if (name == "awesome-no-bar")
        execlp("awesome", "awesome", (char *) nullptr);
    else if (name == "enlightenment")
        execlp("dbus-run-session", "dbus-run-session", "--", "enlightenment_start", "-profile",
               "standard", (char *) nullptr);
    else
        execlp(name.c_str(), name.c_str(), (char *) nullptr);
    _exit(127);
}

// tint2 at the top of the screen, as a dock with a strut of 30 pixels.
static void ExecPanel(const std::string &name, const std::string &display)
{
    int quiet = open("/dev/null", O_RDWR);
    std::string config = managerHome + "/tint2rc";

    setsid();
    WriteFile(config, "panel_items = TC\n"
                      "panel_position = top center horizontal\n"
                      "panel_size = 100% 30\n"
                      "strut_policy = follow_size\n"
                      "panel_layer = top\n");
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", managerHome.c_str(), 1);
    execlp(name.c_str(), name.c_str(), "-c", config.c_str(), (char *) nullptr);
    _exit(127);
}

static bool HasProperty(Display *x, Window window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;

    XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 4, False, AnyPropertyType,
                       &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return type != None && count > 0;
}

std::vector<unsigned long> ScreenWindows(Display *x)
{
    std::vector<unsigned long> windows;
    Window root = DefaultRootWindow(x), parent = None, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree(x, root, &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        XFree(children);
    }
    Atom type = None;
    int format = 0;
    unsigned long listed = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, root, XInternAtom(x, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &listed, &after, &data) == Success &&
        format == 32)
        windows.insert(windows.end(), (Window *) data, (Window *) data + listed);
    if (data)
        XFree(data);
    return windows;
}

// Whether a window on the screen keeps a side of it (a panel's strut).
static bool HasStrut(Display *x)
{
    bool found = false;

    for (Window window : ScreenWindows(x)) {
        Atom type = None;
        int format = 0;
        unsigned long values = 0, after = 0;
        unsigned char *data = nullptr;
        long *strut = nullptr;
        if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False), 0, 4,
                               False, XA_CARDINAL, &type, &format, &values, &after,
                               &data) == Success &&
            format == 32 && values == 4) {
            strut = (long *) data;
            found = found || strut[0] > 0 || strut[1] > 0 || strut[2] > 0 || strut[3] > 0;
        }
        if (data)
            XFree(data);
    }
    return found;
}

// Whether the screen shows enlightenment's desktop near its top left
// corner: dark blue, where its start shows black.
static bool HasDrawnDesktop(Display *x)
{
    XImage *image = XGetImage(x, DefaultRootWindow(x), 8, 8, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
    bool drawn = (pixel & 0xff) > ((pixel >> 16) & 0xff) + 8;  // more blue than red

    if (image)
        XDestroyImage(image);
    return drawn;
}

// A window manager says that it runs with _NET_SUPPORTING_WM_CHECK; those
// that name a work area have laid out their panels once it is there.
// awesome names none, and says when its configuration has run;
// enlightenment is ready once it has drawn its desktop.
static bool ManagesScreen(Display *x, const std::string &name)
{
    Window root = DefaultRootWindow(x);

    if (!HasProperty(x, root, "_NET_SUPPORTING_WM_CHECK"))
        return false;
    if (name == "awesome" || name == "awesome-no-bar")
        return access(AwesomeReady().c_str(), F_OK) == 0;
    if (name == "enlightenment")
        return HasDrawnDesktop(x);
    if (name == "kwin_x11")
        return true;
    return HasProperty(x, root, "_NET_WORKAREA");
}

// A window that goes while it is looked at (a panel's or a menu's,
// replaced during a start) is no error here.
static int IgnoreError(Display *, XErrorEvent *)
{
    return 0;
}

// Until `ready` says so, or the process has ended, or the start took too
// long.
static bool WaitUntil(const std::string &display, pid_t process,
                      const std::function<bool(Display *)> &ready)
{
    Display *x = XOpenDisplay(display.c_str());
    bool done = false;
    XErrorHandler before = XSetErrorHandler(IgnoreError);

    for (int tick = 0; x && tick < kManagerStartSeconds * 50 && !done; tick++) {
        if (waitpid(process, nullptr, WNOHANG) != 0)
            break;
        XSync(x, False);
        done = ready(x);
        if (!done)
            usleep(20000);
    }
    if (x)
        XCloseDisplay(x);
    XSetErrorHandler(before);
    return done;
}

static Window ActiveWindow(Display *x)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window active = None;

    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        count == 1)
        active = *(Window *) data;
    if (data)
        XFree(data);
    return active;
}

// Whether a new window of the test's own gets the focus within a second.
static bool FocusesNewWindow(Display *x)
{
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
    XWMHints hints = {};
    bool focused = false;

    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(x, probe, &hints);
    XMapWindow(x, probe);
    for (int tick = 0; tick < 50 && !focused; tick++) {
        XSync(x, False);
        focused = ActiveWindow(x) == probe;
        if (!focused)
            usleep(20000);
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    return focused;
}

// xfwm4 says that it runs before it can give the focus: on a busy machine
// a window mapped just after its start may never get it.  It is ready once
// a window has had it, a new one tried each second.
static bool GivesFocus(const std::string &display, pid_t manager)
{
    Display *x = XOpenDisplay(display.c_str());
    bool focused = false;

    for (int probe = 0; x && probe < kManagerStartSeconds && !focused; probe++)
        focused = waitpid(manager, nullptr, WNOHANG) == 0 && FocusesNewWindow(x);
    if (x)
        XCloseDisplay(x);
    return focused;
}

static pid_t StartPanel(const std::string &name, const std::string &display)
{
    pid_t started = fork();
    if (started == 0)
        ExecPanel(name, display);
    if (started < 0 || !WaitUntil(display, started, HasStrut)) {
        if (started > 0) {
            kill(-started, SIGKILL);
            waitpid(started, nullptr, 0);
        }
        return -1;
    }
    return started;
}

pid_t StartWindowManager(const std::string &name, const std::string &display,
                         const std::string &panelName)
{
    char home[] = "/tmp/selector-wm.XXXXXX";

    if (!mkdtemp(home))
        return -1;
    managerHome = home;
    if (!PrepareHome(name)) {
        StopWindowManager(-1);
        return -1;
    }
    // The daemons that xfwm4's session bus starts leave it: as their
    // reaper, this process can wait for them, so that they are gone
    // before the home folder is.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t manager = fork();
    if (manager == 0)
        ExecWindowManager(name, display);
    if (manager < 0 ||
        !WaitUntil(display, manager, [&](Display *x) { return ManagesScreen(x, name); }) ||
        (name == "awesome" && !WaitUntil(display, manager, HasStrut)) ||
        (name == "xfwm4" && !GivesFocus(display, manager)) ||
        (!panelName.empty() && (panel = StartPanel(panelName, display)) < 0)) {
        StopWindowManager(manager);
        return -1;
    }
    return manager;
}

// Every process that runs with the manager's home: those that left its
// process group (enlightenment's helpers, a bus daemon that forked) go too.
static void StopHomeProcesses()
{
    std::string mark = "HOME=" + managerHome;
    DIR *processes = opendir("/proc");
    struct dirent *entry;

    while (processes && (entry = readdir(processes))) {
        pid_t pid = (pid_t) atoi(entry->d_name);
        FILE *file = pid > 0 ? fopen(("/proc/" + std::string(entry->d_name) + "/environ").c_str(),
                                     "r")
                             : nullptr;
        std::string variable;
        bool found = false;
        for (int c; file && !found && (c = fgetc(file)) != EOF;) {
            if (c != '\0') {
                variable += (char) c;
                continue;
            }
            found = variable == mark;
            variable.clear();
        }
        if (file)
            fclose(file);
        if (found && kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);  // adopted, as this process is their reaper
    }
    if (processes)
        closedir(processes);
}

// The whole process group: a session bus and the daemons that it started
// go with the window manager, killed, so that none saves its settings on
// the way out; the panel goes first.
void StopWindowManager(pid_t manager)
{
    if (panel > 0) {
        kill(-panel, SIGKILL);
        waitpid(panel, nullptr, 0);
    }
    panel = -1;
    if (manager > 0) {
        kill(-manager, SIGKILL);
        while (waitpid(-manager, nullptr, 0) > 0)
            ;
    }
    if (!managerHome.empty()) {
        StopHomeProcesses();
        nftw(managerHome.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    managerHome.clear();
}

// ---- Settings -------------------------------------------------------------------

// The toolkit takes its DPI from XSETTINGS alone: xsettingsd serves them
// once it owns the screen's settings selection.
pid_t StartXSettings(const std::string &display, int dpi)
{
    char config[] = "/tmp/selector-xsettings.XXXXXX";
    int fd = mkstemp(config);
    if (fd < 0)
        return -1;
    std::string line = "Xft/DPI " + std::to_string(dpi * 1024) + "\n";
    bool written = write(fd, line.data(), line.size()) == (ssize_t) line.size();
    close(fd);
    pid_t daemon = written ? fork() : -1;
    if (daemon == 0) {
        int quiet = open("/dev/null", O_RDWR);
        setsid();
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        execlp("xsettingsd", "xsettingsd", "-c", config, (char *) nullptr);
        _exit(127);
    }
    bool serving = daemon > 0 && WaitUntil(display, daemon, [](Display *x) {
        return XGetSelectionOwner(x, XInternAtom(x, "_XSETTINGS_S0", False)) != None;
    });
    // Read at its start: the file can go now.
    unlink(config);
    if (!serving) {
        StopXSettings(daemon);
        return -1;
    }
    return daemon;
}

void StopXSettings(pid_t daemon)
{
    if (daemon > 0) {
        kill(daemon, SIGKILL);
        waitpid(daemon, nullptr, 0);
    }
}
