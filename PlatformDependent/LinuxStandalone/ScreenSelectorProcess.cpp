/*
 * ScreenSelectorProcess.cpp: the dialog is a guest in the host's process.
 * What the process shares (its standard descriptors, its locale, the X
 * library's error handlers, SIGPIPE, the launcher's startup id) is borrowed
 * for the length of a call and given back, also when the process ends
 * inside the call.
 */
#include "ScreenSelectorProcess.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorHost.h"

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

#define LOAD(what) __atomic_load_n(&(what), __ATOMIC_ACQUIRE)
#define STORE(what, value) __atomic_store_n(&(what), (value), __ATOMIC_RELEASE)

static Display *toolkitDisplay; /* the toolkit's connection, once it started */
static XErrorHandler hostErrorHandler, toolkitErrorHandler;
static XIOErrorHandler hostIOErrorHandler, toolkitIOErrorHandler;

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

static void
ReturnXHandlers(void)
{
    XSetErrorHandler(LOAD(hostErrorHandler));
    XSetIOErrorHandler(LOAD(hostIOErrorHandler));
}

/* ------------------------------------------------------------------------
 * SIGPIPE and the launcher's startup id
 * ------------------------------------------------------------------------ */

#define STARTUP_ID "DESKTOP_STARTUP_ID"

static struct sigaction hostSigpipe;
static gchar *hostStartupId; /* the host's at the call, or null for none */

static void
NoteSigpipeAndStartupId(void)
{
    sigaction(SIGPIPE, NULL, &hostSigpipe);
    hostStartupId = g_strdup(getenv(STARTUP_ID));
}

/* The toolkit ignores SIGPIPE once it has started (a write to a lost X
 * connection is an error that it handles, not a signal), in every call. */
static void
UseToolkitSigpipe(void)
{
    struct sigaction ignore;

    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, NULL);
}

/* GDK takes the startup id out of the environment when it opens its
 * display. */
static void
ReturnSigpipeAndStartupId(void)
{
    const char *id = getenv(STARTUP_ID);

    sigaction(SIGPIPE, &hostSigpipe, NULL);
    if (hostStartupId && g_strcmp0(id, hostStartupId) != 0)
        setenv(STARTUP_ID, hostStartupId, 1);
    else if (!hostStartupId && id)
        unsetenv(STARTUP_ID);
    g_free(hostStartupId);
    hostStartupId = NULL;
}

/* ------------------------------------------------------------------------
 * The host's locale
 * ------------------------------------------------------------------------ */

static pthread_t callThread;      /* the thread of the call */
static gchar *hostLocaleName;     /* setlocale(LC_ALL, NULL) at the call */
static locale_t hostThreadLocale; /* the thread's at the call */

/* The dialog shows the person's language, from the process's locale that
 * the toolkit sets; the thread follows the process's locale meanwhile. */
static void
NoteLocale(void)
{
    callThread = pthread_self();
    hostLocaleName = g_strdup(setlocale(LC_ALL, NULL));
    hostThreadLocale = uselocale(LC_GLOBAL_LOCALE);
    UseHostLocale(hostThreadLocale);
}

/* The thread's own locale only on the thread of the call: another thread
 * that ends the process leaves the call's thread as it is. */
static void
ReturnLocale(void)
{
    if (hostLocaleName)
        setlocale(LC_ALL, hostLocaleName);
    g_free(hostLocaleName);
    hostLocaleName = NULL;
    if (!pthread_equal(pthread_self(), callThread))
        return;
    uselocale(hostThreadLocale);
    StopHostLocale();
}

/* ------------------------------------------------------------------------
 * Borrowing and giving back
 * ------------------------------------------------------------------------ */

static gboolean borrowed; /* between BorrowProcess and ReturnProcess */

static void
ReturnProcessAtExit(void)
{
    ReturnProcess();
}

void
BorrowProcess(void)
{
    static gboolean exitHandlerAdded;

    if (!exitHandlerAdded)
        exitHandlerAdded = atexit(ReturnProcessAtExit) == 0;
    NoteLocale();
    NoteSigpipeAndStartupId();
    RouteXErrors();
    STORE(borrowed, TRUE);
}

void
UseToolkitHandlers(void)
{
    static gboolean noted;

    if (!noted)
        NoteToolkitHandlers();
    noted = TRUE;
    UseToolkitSigpipe();
}

/* Once only, also where a thread ends the process while the call's own
 * returns. */
void
ReturnProcess(void)
{
    if (!__atomic_exchange_n(&borrowed, FALSE, __ATOMIC_ACQ_REL))
        return;
    ReturnXHandlers();
    ReturnSigpipeAndStartupId();
    ReturnLocale();
}
