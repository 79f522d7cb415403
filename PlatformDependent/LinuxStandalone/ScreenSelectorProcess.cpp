/*
 * ScreenSelectorProcess.cpp: the dialog is a guest in the host's process.
 * What the process shares (its standard descriptors, its locale, the X
 * library's error handlers) is borrowed for the length of a call and given
 * back, also when the process ends inside the call; and where the toolkit
 * cannot run at all, the call says so before touching it.
 */
#include "ScreenSelectorProcess.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorHost.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <X11/Xlib.h>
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
 * Where the toolkit cannot run
 * ------------------------------------------------------------------------ */

static pid_t toolkitProcess; /* the process that started the toolkit */

/* GTK+ 3 exports the same names: where it comes first in the lookup order
 * the library's calls reach it, and where it has started its types take
 * the names that GTK+ 2 registers. */
static gboolean
IsOtherToolkitHere(void)
{
    g_type_init(); /* GLib before 2.36 has no types until then */
    return gtk_check_version(SELECTOR_GTK_FLOOR_MAJOR, SELECTOR_GTK_FLOOR_MINOR, 0) != NULL ||
           g_type_from_name("GdkX11Display") != 0;
}

/* GTK+ refuses to start in such a process, and ends it. */
static gboolean
IsSetuidProcess(void)
{
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;

    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0)
        return getuid() != geteuid() || getgid() != getegid();
    return ruid != euid || ruid != suid || rgid != egid || rgid != sgid;
}

/* A fork shares the X connection of the process that it was forked from:
 * a dialog there would leave the other's connection out of step. */
static gboolean
IsForkOfToolkitProcess(void)
{
    return toolkitProcess != 0 && toolkitProcess != getpid();
}

gboolean
ProcessCanShowDialog(void)
{
    if (IsOtherToolkitHere())
        puts("Cannot show the dialog: GTK+ 3 is in this process, and GTK+ 2 cannot run beside it");
    else if (IsSetuidProcess())
        puts("Cannot show the dialog: GTK+ does not run in a setuid or setgid process");
    else if (IsForkOfToolkitProcess())
        printf("Cannot show the dialog: the toolkit was started in process %d, of which this "
               "process is a fork\n", (int) toolkitProcess);
    else
        return TRUE;
    return FALSE;
}

/* ------------------------------------------------------------------------
 * The host's locale and X handlers
 * ------------------------------------------------------------------------ */

static gboolean borrowed;         /* between BorrowProcess and ReturnProcess */
static gchar *hostLocaleName;     /* setlocale(LC_ALL, NULL) at the call */
static locale_t hostThreadLocale; /* the thread's at the call */
static XErrorHandler hostErrorHandler, toolkitErrorHandler;
static XIOErrorHandler hostIOErrorHandler, toolkitIOErrorHandler;

static void
ReturnProcessAtExit(void)
{
    if (borrowed)
        ReturnProcess();
}

/* The dialog shows the person's language, from the process's locale that
 * the toolkit sets; the thread follows the process's locale meanwhile. */
void
BorrowProcess(void)
{
    static gboolean exitHandlerAdded;

    if (!exitHandlerAdded)
        exitHandlerAdded = atexit(ReturnProcessAtExit) == 0;
    hostLocaleName = g_strdup(setlocale(LC_ALL, NULL));
    hostThreadLocale = uselocale(LC_GLOBAL_LOCALE);
    UseHostLocale(hostThreadLocale);
    /* Each setter gives the one it replaces. */
    hostErrorHandler = XSetErrorHandler(NULL);
    XSetErrorHandler(hostErrorHandler);
    hostIOErrorHandler = XSetIOErrorHandler(NULL);
    XSetIOErrorHandler(hostIOErrorHandler);
    borrowed = TRUE;
}

/* The toolkit's own handler ends the process: the host gets its own
 * state back first, for its exit handlers. */
static int
OnDisplayLost(Display *display)
{
    XIOErrorHandler toolkit = toolkitIOErrorHandler;

    ReturnProcess();
    if (toolkit)
        toolkit(display);
    exit(1);
}

/* GDK installs its handlers when it opens the display, in the first call;
 * later calls put back the ones it installed. */
void
UseToolkitHandlers(void)
{
    if (!toolkitProcess) {
        toolkitProcess = getpid();
        toolkitErrorHandler = XSetErrorHandler(NULL);
        toolkitIOErrorHandler = XSetIOErrorHandler(NULL);
    }
    XSetErrorHandler(toolkitErrorHandler);
    XSetIOErrorHandler(OnDisplayLost);
}

void
ReturnProcess(void)
{
    if (!borrowed)
        return;
    borrowed = FALSE;
    XSetErrorHandler(hostErrorHandler);
    XSetIOErrorHandler(hostIOErrorHandler);
    if (hostLocaleName)
        setlocale(LC_ALL, hostLocaleName);
    g_free(hostLocaleName);
    hostLocaleName = NULL;
    uselocale(hostThreadLocale);
    StopHostLocale();
}
