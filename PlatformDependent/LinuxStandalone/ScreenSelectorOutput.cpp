/*
 * ScreenSelectorOutput.cpp: the library's lines on the host's standard
 * output, in the orientation that the host gave it and written before the
 * call returns; and SIGPIPE, kept on the thread whose write raised it.
 */
#include "ScreenSelectorOutput.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

/* ------------------------------------------------------------------------
 * SIGPIPE on the writing thread
 *
 * The signal that a write to a closed pipe or socket raises goes to the
 * thread that wrote; blocked there, it waits on that thread alone, and the
 * process's disposition, which children inherit, stays the host's.
 * sigprocmask sets the calling thread's mask alone, as pthread_sigmask
 * does, and has the same symbol version in every C library.
 * ------------------------------------------------------------------------ */

static void
SigpipeSet(sigset_t *set)
{
    sigemptyset(set);
    sigaddset(set, SIGPIPE);
}

gboolean
BlockSigpipe(void)
{
    sigset_t pipe, before;

    SigpipeSet(&pipe);
    sigprocmask(SIG_BLOCK, &pipe, &before);
    return !sigismember(&before, SIGPIPE);
}

gboolean
UnblockSigpipe(void)
{
    static const struct timespec now = { 0, 0 };
    sigset_t pipe, pending, before;

    SigpipeSet(&pipe);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE))
        while (sigtimedwait(&pipe, NULL, &now) < 0 && errno == EINTR)
            ;
    sigprocmask(SIG_UNBLOCK, &pipe, &before);
    return sigismember(&before, SIGPIPE) == 1;
}

/* ------------------------------------------------------------------------
 * The library's lines
 * ------------------------------------------------------------------------ */

/* Straight to the descriptor, where stdout has no orientation and so
 * holds nothing yet. */
static void
WriteToDescriptor(const char *text, size_t length)
{
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, text, length);

        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= (size_t) written;
    }
}

/* Flushed at once, so that nothing of the library's waits in the host's
 * buffer for the host's exit, when SIGPIPE may be fatal again. */
static void
WriteLine(const char *line)
{
    int orientation = fwide(stdout, 0);

    if (orientation > 0) {
        fwprintf(stdout, L"%s\n", line);
        fflush(stdout);
    } else if (orientation < 0) {
        fputs(line, stdout);
        fputc('\n', stdout);
        fflush(stdout);
    } else {
        WriteToDescriptor(line, strlen(line));
        WriteToDescriptor("\n", 1);
    }
}

void
PrintLine(const char *format, ...)
{
    va_list arguments;
    gchar *line;
    gboolean blocked = BlockSigpipe();

    va_start(arguments, format);
    line = g_strdup_vprintf(format, arguments);
    va_end(arguments);
    WriteLine(line);
    g_free(line);
    if (blocked)
        UnblockSigpipe();
}
