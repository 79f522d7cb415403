/*
 * ScreenSelectorProcess.h: the host's process, which the dialog is a guest
 * in: what it borrows from the process for the length of a call (the
 * standard descriptors, the X library's handlers, the calling thread's
 * locale and signal mask) and gives back, and what the toolkit's start
 * changes for the whole process (SIGPIPE, the launcher's startup id).
 */
#ifndef SCREEN_SELECTOR_PROCESS_H
#define SCREEN_SELECTOR_PROCESS_H

#include <glib.h>

/* Standard descriptors that were closed at a call, opened on /dev/null for
 * its length, so that nothing the toolkit opens (the X connection) takes
 * their place and receives what is printed. */
typedef struct {
    int fds[3];  /* the descriptors opened, -1 for those that were open */
} BorrowedFiles;

/* Opens whichever of 0, 1 and 2 is closed on /dev/null; the first thing of
 * every call, before anything is printed. */
void BorrowStandardFiles(BorrowedFiles *files);
/* Flushes what the library printed and closes what BorrowStandardFiles
 * opened, as far as they still are its /dev/null; the last thing of the
 * call. */
void ReturnStandardFiles(BorrowedFiles *files);

/* Routes the X library's errors by connection (one on a connection of the
 * host's goes to the host's handler), runs the calling thread in the
 * person's locale with SIGPIPE blocked, and has the host's callbacks run
 * in the thread's own locale and SIGPIPE; before the toolkit starts. */
void BorrowProcess(void);
/* Around the toolkit's start (gtk_init_check), in every call: what it
 * changes for the process goes back at once, and from here until the call
 * returns an X error that reaches the toolkit's handler (on whichever
 * connection) is dropped by a trap instead of ending the process.  Once
 * started, the toolkit's X handlers serve its own connection, and the
 * process that started it is noted (borrowedProcess.toolkitProcess). */
void PrepareToolkitStart(void);
void FinishToolkitStart(gboolean started);
/* The launcher's startup id (DESKTOP_STARTUP_ID) that the toolkit's first
 * start would have taken for its first window, for the caller to free;
 * null where there is none or the toolkit had started before. */
gchar *TakeLauncherStartupId(void);
/* The trap let go, the X handlers back where the library's are still in
 * place, and the calling thread's locale and signal mask as the host had
 * them (its callbacks included); also before the process ends inside the
 * call (Cancel, a callback's exit, a lost display), from whichever thread
 * ends it. */
void ReturnProcess(void);

#endif /* SCREEN_SELECTOR_PROCESS_H */
