// X servers of a screen size of their own, for cases that need one, and
// real window managers on them.
#include "host.h"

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
// its first start, instead of the person's.
static std::string managerHome;

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

// fluxbox's style would start a program to draw the desktop's picture,
// one that may put a message window of its own on the screen.
static void PrepareHome(const std::string &name)
{
    if (name != "fluxbox")
        return;
    std::string folder = managerHome + "/.fluxbox";
    mkdir(folder.c_str(), 0700);
    FILE *overlay = fopen((folder + "/overlay").c_str(), "w");
    if (overlay) {
        fputs("background: none\n", overlay);
        fclose(overlay);
    }
}

// xfwm4 needs a session bus for its settings; its toolkit is kept off the
// accessibility bus, which would outlive it.
static void ExecWindowManager(const std::string &name, const std::string &display)
{
    int quiet = open("/dev/null", O_RDWR);

    setsid();
    PrepareHome(name);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", managerHome.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (name == "xfwm4")
        execlp("dbus-run-session", "dbus-run-session", "--", "xfwm4", "--compositor=off",
               (char *) nullptr);
    else
        execlp(name.c_str(), name.c_str(), (char *) nullptr);
    _exit(127);
}

// A window manager says that it runs with _NET_SUPPORTING_WM_CHECK, and
// has laid out its panels once _NET_WORKAREA is there.
static bool ManagesScreen(Display *x)
{
    Atom names[2] = { XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False),
                      XInternAtom(x, "_NET_WORKAREA", False) };
    bool both = true;

    for (Atom name : names) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(x, DefaultRootWindow(x), name, 0, 4, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
        both = both && type != None && count > 0;
        if (data)
            XFree(data);
    }
    return both;
}

static bool WaitUntilManaged(const std::string &display, pid_t manager)
{
    Display *x = XOpenDisplay(display.c_str());
    bool managed = false;

    for (int tick = 0; x && tick < kManagerStartSeconds * 50 && !managed; tick++) {
        if (waitpid(manager, nullptr, WNOHANG) != 0)
            break;
        managed = ManagesScreen(x);
        if (!managed)
            usleep(20000);
    }
    if (x)
        XCloseDisplay(x);
    return managed;
}

pid_t StartWindowManager(const std::string &name, const std::string &display)
{
    char home[] = "/tmp/selector-wm.XXXXXX";

    if (!mkdtemp(home))
        return -1;
    managerHome = home;
    // The daemons that xfwm4's session bus starts leave it: as their
    // reaper, this process can wait for them, so that they are gone
    // before the home folder is.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t manager = fork();
    if (manager == 0)
        ExecWindowManager(name, display);
    if (manager < 0 || !WaitUntilManaged(display, manager)) {
        StopWindowManager(manager);
        return -1;
    }
    return manager;
}

// The whole process group: a session bus and the daemons that it started
// go with the window manager, killed, so that none saves its settings on
// the way out.
void StopWindowManager(pid_t manager)
{
    if (manager > 0) {
        kill(-manager, SIGKILL);
        while (waitpid(-manager, nullptr, 0) > 0)
            ;
    }
    if (!managerHome.empty())
        nftw(managerHome.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    managerHome.clear();
}
