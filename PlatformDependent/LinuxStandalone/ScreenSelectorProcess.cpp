/*
 * ScreenSelectorProcess.cpp: the dialog is a guest in the host's process.
 * What the process shares is borrowed for the length of a call and given
 * back where it still holds the library's value, also when the process
 * ends inside the call: the standard descriptors and the X library's
 * error handlers; what the toolkit's start changes (SIGPIPE, the
 * launcher's startup id) goes back at once; the locale and SIGPIPE's
 * block are the dialog thread's own.
 */
#include "ScreenSelectorProcess.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorOutput.h"
#include "ScreenSelectorState.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

/* The library asks fcntl only for descriptor flags, which every version
 * gives. */
USE_FIRST_GLIBC_VERSION(fcntl);

/* ------------------------------------------------------------------------
 * Standard descriptors
 * ------------------------------------------------------------------------ */

static gboolean
IsOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

/* Lowest first, so that each open takes the descriptor that it fills. */
void
BorrowStandardFiles(BorrowedFiles *files)
{
    for (int fd = 0; fd < 3; fd++) {
        files->fds[fd] = -1;
        if (!IsOpen(fd) && open("/dev/null", O_RDWR | O_NOCTTY) == fd)
            files->fds[fd] = fd;
    }
}

static gboolean
IsDevNull(int fd)
{
    struct stat64 info, null;
    int nullFd = open("/dev/null", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    gboolean same = nullFd >= 0 && FSTAT64(fd, &info) == 0 && FSTAT64(nullFd, &null) == 0 &&
                    S_ISCHR(info.st_mode) && info.st_rdev == null.st_rdev;

    if (nullFd >= 0)
        close(nullFd);
    return same;
}

void
ReturnStandardFiles(BorrowedFiles *files)
{
    if (files->fds[0] < 0 && files->fds[1] < 0 && files->fds[2] < 0)
        return;
    fflush(stdout);
    fflush(stderr);
    for (int fd = 0; fd < 3; fd++)
        if (files->fds[fd] >= 0 && IsDevNull(fd))
            close(fd);
}

/* ------------------------------------------------------------------------
 * The X library's handlers
 *
 * Xlib has one error handler and one I/O handler for every connection of
 * the process.  For the length of a call the library's own pass each error
 * on by its connection: the toolkit's to the toolkit's handler, any other
 * (the host's own, from any of its threads) to the handler that the host
 * had at the call.  They may run on any thread, so they call nothing of
 * the toolkit and read what they need atomically.
 * ------------------------------------------------------------------------ */

#define LOAD(what) __atomic_load_n(&borrowedProcess.what, __ATOMIC_ACQUIRE)
#define STORE(what, value) __atomic_store_n(&borrowedProcess.what, (value), __ATOMIC_RELEASE)

/* The host's handlers are null only from the swap at a call to their
 * store just after it: an error in that instant waits for them. */
static XErrorHandler
HostErrorHandler(void)
{
    XErrorHandler handler;

    while (!(handler = LOAD(hostErrorHandler)))
        sched_yield();
    return handler;
}

static XIOErrorHandler
HostIOErrorHandler(void)
{
    XIOErrorHandler handler;

    while (!(handler = LOAD(hostIOErrorHandler)))
        sched_yield();
    return handler;
}

static int
RouteXError(Display *display, XErrorEvent *event)
{
    if (display == LOAD(toolkitDisplay))
        return LOAD(toolkitErrorHandler)(display, event);
    return HostErrorHandler()(display, event);
}

/* A lost connection ends the process, by its own handler: the host gets
 * its own state back first, for its exit handlers.  The toolkit's never
 * returns; after the host's, Xlib ends the process as it would outside the
 * call. */
static int
RouteXIOError(Display *display)
{
    gboolean toolkits = display == LOAD(toolkitDisplay);
    XIOErrorHandler handler = toolkits ? LOAD(toolkitIOErrorHandler) : HostIOErrorHandler();

    ReturnProcess();
    handler(display);
    if (toolkits)
        exit(1);
    return 0;
}

/* Each setter gives the handler that it replaces, which is never null. */
static void
RouteXErrors(void)
{
    STORE(hostErrorHandler, (XErrorHandler) NULL);
    STORE(hostErrorHandler, XSetErrorHandler(RouteXError));
    STORE(hostIOErrorHandler, (XIOErrorHandler) NULL);
    STORE(hostIOErrorHandler, XSetIOErrorHandler(RouteXIOError));
}

/* GDK installs its handlers when it opens its display, in the call that
 * starts it; a host that started GTK+ itself had them in place already. */
static void
NoteToolkitHandlers(void)
{
    XErrorHandler error = XSetErrorHandler(RouteXError);
    XIOErrorHandler io = XSetIOErrorHandler(RouteXIOError);

    STORE(toolkitErrorHandler, error != RouteXError ? error : LOAD(hostErrorHandler));
    STORE(toolkitIOErrorHandler, io != RouteXIOError ? io : LOAD(hostIOErrorHandler));
    STORE(toolkitDisplay, GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
}

/* Only where the library's are still in place: a handler that the host
 * set during the call is the host's. */
static void
ReturnXHandlers(void)
{
    XErrorHandler error = XSetErrorHandler(LOAD(hostErrorHandler));
    XIOErrorHandler io = XSetIOErrorHandler(LOAD(hostIOErrorHandler));

    if (error != RouteXError)
        XSetErrorHandler(error);
    if (io != RouteXIOError)
        XSetIOErrorHandler(io);
}

/* ------------------------------------------------------------------------
 * The toolkit's start
 *
 * What the toolkit's start changes for the whole process is put back at
 * once: the SIGPIPE ignore of its first start, which children would
 * inherit.  The launcher's startup id, which GDK would take out of the
 * environment when it opens its display, goes to the dialog's window
 * instead, and stays in the environment: blanked for the start, so that
 * GDK finds none, and given its value again after.  Both are changes of
 * the variable's value in place; taking it out and adding it again would
 * replace the environment's array while Pango's fontconfig thread, or a
 * host's thread, reads the one that is freed.
 *
 * The toolkit's error handler ends the process on an error that it has
 * not trapped, on whichever connection, and it is the process's handler
 * while the toolkit opens its display and whenever the toolkit holds a
 * trap of its own (gdk_error_trap_push installs it, the pop puts back the
 * one before): an error of a host's thread then may reach it just as the
 * trap goes.  A trap of the library's, held from before the toolkit's
 * start until the call returns, keeps it from ending the process: for the
 * length of the call an X error that reaches the toolkit's handler is
 * dropped.
 * ------------------------------------------------------------------------ */

#define STARTUP_ID "DESKTOP_STARTUP_ID"

static gboolean
IsIgnored(const struct sigaction *action)
{
    return !(action->sa_flags & SA_SIGINFO) && action->sa_handler == SIG_IGN;
}

/* Pango takes its default language, which picks the forms of a script's
 * characters (Japanese or Chinese ones among them) for every text that the
 * dialog shows, once for the process, from the process's LC_CTYPE: that is
 * the person's for the instant that Pango reads it.  The host's numbers
 * (LC_NUMERIC) never change.  Pango declares the call const: a volatile
 * store keeps it from being dropped. */
static void
TakePersonsLanguage(void)
{
    gchar *host = g_strdup(setlocale(LC_CTYPE, NULL));

    if (setlocale(LC_CTYPE, "")) {
        borrowedProcess.personsLanguage = pango_language_get_default();
        setlocale(LC_CTYPE, host);
    }
    g_free(host);
}

/* GDK reads the id, and takes it out, only when it opens its display: an
 * empty one it leaves alone. */
static void
BlankStartupId(void)
{
    const char *id = getenv(STARTUP_ID);

    g_free(borrowedProcess.launcherStartupId);
    borrowedProcess.launcherStartupId = NULL;
    if (!id || !*id || gdk_display_get_default())
        return;
    borrowedProcess.launcherStartupId = g_strdup(id);
    setenv(STARTUP_ID, "", 1);
}

/* The host's value back, unless the host set or unset it meanwhile. */
static void
ReturnStartupId(void)
{
    const char *now = getenv(STARTUP_ID);

    if (borrowedProcess.launcherStartupId && now && !*now)
        setenv(STARTUP_ID, borrowedProcess.launcherStartupId, 1);
}

/* As GDK would have taken it: an id that is not UTF-8 it ignores. */
gchar *
TakeLauncherStartupId(void)
{
    gchar *id = borrowedProcess.launcherStartupId;

    borrowedProcess.launcherStartupId = NULL;
    if (id && !g_utf8_validate(id, -1, NULL)) {
        g_free(id);
        id = NULL;
    }
    return id;
}

void
PrepareToolkitStart(void)
{
    BorrowedProcess *process = &borrowedProcess;

    sigaction(SIGPIPE, NULL, &process->sigpipeBeforeStart);
    BlankStartupId();
    /* The person's locale is the dialog thread's alone (UsePersonsLocale). */
    if (!process->localeLeft && !gdk_display_get_default()) {
        gtk_disable_setlocale();
        TakePersonsLanguage();
        process->localeLeft = TRUE;
    }
    gdk_error_trap_push();
    process->trapped = TRUE;
}

static void
ReturnSigpipe(void)
{
    struct sigaction now;

    sigaction(SIGPIPE, NULL, &now);
    if (IsIgnored(&now) && !IsIgnored(&borrowedProcess.sigpipeBeforeStart))
        sigaction(SIGPIPE, &borrowedProcess.sigpipeBeforeStart, NULL);
}

/* The trap's push, and the toolkit's first start (also one that finds no
 * display), put the toolkit's handlers in place of the library's. */
void
FinishToolkitStart(gboolean started)
{
    ReturnSigpipe();
    ReturnStartupId();
    if (started && !borrowedProcess.toolkitProcess) {
        NoteToolkitHandlers();
    } else {
        XSetErrorHandler(RouteXError);
        XSetIOErrorHandler(RouteXIOError);
    }
    if (started)
        borrowedProcess.toolkitProcess = getpid();
}

/* The pop puts back the handler of its push, the library's: one that the
 * host set meanwhile stays. */
static void
ReleaseTrap(void)
{
    XErrorHandler now;

    if (!borrowedProcess.trapped)
        return;
    borrowedProcess.trapped = FALSE;
    now = XSetErrorHandler(RouteXError);
    gdk_error_trap_pop();
    if (now != RouteXError)
        XSetErrorHandler(now);
}

/* ------------------------------------------------------------------------
 * The dialog's thread
 *
 * The dialog runs in a locale of its own thread, the person's, made from
 * the environment as the toolkit would make the process's; the process's
 * stays the host's.  SIGPIPE is blocked on the thread, so that a write of
 * the toolkit's to a lost connection is an error that it handles rather
 * than the end of the process, while the process's disposition stays the
 * host's.  The host's callbacks run in the thread's own locale with
 * SIGPIPE as the host had it.
 * ------------------------------------------------------------------------ */

/* The thread's locale, the host's, kept for the host's callbacks. */
static void
UsePersonsLocale(void)
{
    BorrowedProcess *process = &borrowedProcess;

    process->callThread = pthread_self();
    process->personsLocale = newlocale(LC_ALL_MASK, "", (locale_t) 0);
    process->hostLocale = uselocale(process->personsLocale);
}

/* As the host's callbacks left it; only on the thread of the call: another
 * thread that ends the process leaves the call's thread as it is.  From
 * here on, callbacks run as the thread is. */
static void
ReturnThreadState(void)
{
    BorrowedProcess *process = &borrowedProcess;

    if (!pthread_equal(pthread_self(), process->callThread))
        return;
    uselocale(process->hostLocale);
    process->hostLocale = (locale_t) 0;
    if (process->personsLocale)
        freelocale(process->personsLocale);
    process->personsLocale = (locale_t) 0;
    if (process->blockedSigpipe)
        UnblockSigpipe();
    process->blockedSigpipe = FALSE;
}

/* ------------------------------------------------------------------------
 * Borrowing and giving back
 * ------------------------------------------------------------------------ */

static void
ReturnProcessAtExit(void)
{
    ReturnProcess();
}

void
BorrowProcess(void)
{
    BorrowedProcess *process = &borrowedProcess;

    if (!process->exitHandlerAdded)
        process->exitHandlerAdded = atexit(ReturnProcessAtExit) == 0;
    UsePersonsLocale();
    process->blockedSigpipe = BlockSigpipe();
    RouteXErrors();
    STORE(borrowed, TRUE);
}

/* Once only, also where a thread ends the process while the call's own
 * returns. */
void
ReturnProcess(void)
{
    if (!__atomic_exchange_n(&borrowedProcess.borrowed, FALSE, __ATOMIC_ACQ_REL))
        return;
    if (pthread_equal(pthread_self(), borrowedProcess.callThread))
        ReleaseTrap();
    ReturnXHandlers();
    ReturnThreadState();
}
