/*
 * ScreenSelectorProcessCheck.cpp: where the toolkit cannot run, the call
 * says so before touching it: GTK+ 3 in the process, setuid, a fork of the
 * toolkit's process, too few free descriptors; then the call takes GLib's
 * default main context, which no other thread may run meanwhile.
 */
#include "ScreenSelectorProcessCheck.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorOutput.h"
#include "ScreenSelectorState.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtk/gtk.h>

/* The library asks fcntl only for descriptor flags and copies, which every
 * version gives. */
USE_FIRST_GLIBC_VERSION(fcntl);

/* ------------------------------------------------------------------------
 * The process itself
 * ------------------------------------------------------------------------ */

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
    return borrowedProcess.toolkitProcess != 0 && borrowedProcess.toolkitProcess != getpid();
}

/* ------------------------------------------------------------------------
 * Free descriptors
 *
 * The toolkit's start keeps two descriptors open (its X connection and
 * the wakeup of GLib's default main context) and, while fontconfig and the
 * icon theme read, holds two more at once (a directory and a file in it).
 * Without the wakeup GLib ends the process.  A later call only reads
 * files, one at a time: its pictures, its catalogs.
 * ------------------------------------------------------------------------ */

#define FDS_TO_START 3 /* besides the main context's wakeup */
#define FDS_LATER 1
/* Fontconfig's start, when it runs beside the toolkit's on Pango's thread:
 * its directory and file while the toolkit holds its own. */
#define FDS_BESIDE_START 2

/* Free descriptors, counted up to `wanted` (at most FDS_TO_START +
 * FDS_BESIDE_START): each copy takes the lowest one free, as the toolkit's
 * own opens would. */
static int
CountFreeDescriptors(int wanted)
{
    int copies[FDS_TO_START + FDS_BESIDE_START], count = 0, fd = 0;

    while (fd < 2 && fcntl(fd, F_GETFD) == -1)
        fd++; /* the call has opened what was closed of 0, 1 and 2 */
    while (count < wanted && (copies[count] = fcntl(fd, F_DUPFD_CLOEXEC, 0)) >= 0)
        count++;
    for (int i = 0; i < count; i++)
        close(copies[i]);
    return count;
}

static gboolean
HasFreeDescriptors(int needed)
{
    int left = CountFreeDescriptors(needed);

    if (left >= needed)
        return TRUE;
    PrintLine("Cannot show the dialog: too few free file descriptors (%d; the toolkit needs %d)",
              left, needed);
    return FALSE;
}

/* Room for what a later call reads or, before the toolkit's first start,
 * for what the start opens: first, room in which MakeMainContext can make
 * the main context's wakeup. */
static gboolean
ProcessHasDescriptors(void)
{
    return HasFreeDescriptors(borrowedProcess.toolkitProcess ? FDS_LATER : FDS_TO_START);
}

gboolean
HasRoomBesideToolkitStart(void)
{
    int wanted = FDS_TO_START + FDS_BESIDE_START;

    return !borrowedProcess.toolkitProcess && CountFreeDescriptors(wanted) == wanted;
}

gboolean
ProcessCanShowDialog(void)
{
    if (IsOtherToolkitHere())
        PrintLine("Cannot show the dialog: GTK+ 3 is in this process, and GTK+ 2 cannot run "
                  "beside it");
    else if (IsSetuidProcess())
        PrintLine("Cannot show the dialog: GTK+ does not run in a setuid or setgid process");
    else if (IsForkOfToolkitProcess())
        PrintLine("Cannot show the dialog: the toolkit was started in process %d, of which "
                  "this process is a fork", (int) borrowedProcess.toolkitProcess);
    else
        return ProcessHasDescriptors();
    return FALSE;
}

/* ------------------------------------------------------------------------
 * The default main context
 * ------------------------------------------------------------------------ */

/* Before the toolkit's first start the default main context is made,
 * where its wakeup has room, unless the host has made it already; then the
 * toolkit's start still needs its own. */
static gboolean
MakeMainContext(void)
{
    if (borrowedProcess.toolkitProcess)
        return TRUE;
    g_main_context_default();
    return HasFreeDescriptors(FDS_TO_START);
}

/* A thread that runs a loop on the default main context would dispatch
 * the dialog's events there too, beside the dialog's own loop.  The call
 * keeps the context for its length: a host thread that starts such a loop
 * meanwhile waits until the call returns. */
gboolean
AcquireMainContext(void)
{
    if (!MakeMainContext())
        return FALSE;
    if (g_main_context_acquire(g_main_context_default()))
        return TRUE;
    PrintLine("Cannot show the dialog: another thread runs GLib's default main context, where "
              "the dialog's events would be handled");
    return FALSE;
}

void
ReleaseMainContext(void)
{
    g_main_context_release(g_main_context_default());
}
