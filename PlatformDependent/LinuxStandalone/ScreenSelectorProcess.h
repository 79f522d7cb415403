/*
 * ScreenSelectorProcess.h: the host's process, which the dialog is a guest
 * in: what it borrows from the process for the length of a call (the
 * standard descriptors, the locale, the X library's handlers, SIGPIPE and
 * the launcher's startup id) and gives back.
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

/* Notes the host's locale (the thread's, and the process's), its X error
 * handlers, its SIGPIPE disposition and DESKTOP_STARTUP_ID, and has the
 * host's callbacks run in a copy of that locale; before the toolkit
 * starts.  From here on an X error on a connection of the host's goes to
 * the host's handler. */
void BorrowProcess(void);
/* Once the toolkit has started: its X handlers for its own connection and
 * its SIGPIPE disposition in place for the dialog, with a guard that gives
 * the host everything back before the process ends on a lost display. */
void UseToolkitHandlers(void);
/* What BorrowProcess noted back as it was at the call; also before the
 * process ends inside the call (Cancel, a callback's exit, a lost
 * display), from whichever thread ends it. */
void ReturnProcess(void);

#endif /* SCREEN_SELECTOR_PROCESS_H */
