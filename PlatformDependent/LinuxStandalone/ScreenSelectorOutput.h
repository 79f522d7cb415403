/*
 * ScreenSelectorOutput.h: what the library writes into the host's process:
 * its lines on the host's standard output, and the SIGPIPE that a write to
 * a closed pipe or socket raises, kept on the thread that wrote.  Nothing
 * here calls anything else of the library.
 */
#ifndef SCREEN_SELECTOR_OUTPUT_H
#define SCREEN_SELECTOR_OUTPUT_H

#include <glib.h>

/* One line of the library's on standard output, `format` without its
 * newline: written at once, through stdout in the orientation that the
 * host gave it (bytes or wide), or past stdout where it has none yet, so
 * that the host's choice stays open; a closed pipe there is the end of the
 * line, not of the process. */
void PrintLine(const char *format, ...) G_GNUC_PRINTF(1, 2);

/* SIGPIPE blocked on the calling thread: a write there to a closed pipe or
 * socket fails with EPIPE and leaves the signal pending on the thread
 * instead of ending the process.  True when this blocked it. */
gboolean BlockSigpipe(void);
/* Unblocks it, having taken the SIGPIPE that the thread's writes left
 * pending meanwhile.  True when it was blocked. */
gboolean UnblockSigpipe(void);

#endif /* SCREEN_SELECTOR_OUTPUT_H */
