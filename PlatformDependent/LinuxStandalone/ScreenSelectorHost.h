/*
 * ScreenSelectorHost.h: the boundary with the host player.  Every call into
 * the host goes through here, and so does every text that comes from it.
 * Nothing here calls anything else of the library but its output; it
 * reads and keeps the host's thread state in the process's record.
 */
#ifndef SCREEN_SELECTOR_HOST_H
#define SCREEN_SELECTOR_HOST_H

#include "ScreenSelector.h"
#include "ScreenSelectorCallbacks.h"

#include <stddef.h>

#include <glib.h>

/* ---- The host's callbacks --------------------------------------------------- */

#define DECLARE_HOST_CALL(Name, kind, Result, parameters, arguments, empty) \
    Result Call##Name parameters;
HOST_CALLBACKS(DECLARE_HOST_CALL)
#undef DECLARE_HOST_CALL

/* Whether the slots that SetupVelquinCallbacks fills are all set: calling
 * an empty one would jump to address zero inside the player. */
gboolean CallbacksAreSet(void);

/* The callbacks run in the thread's locale as the host has it, while the
 * dialog itself runs in the person's, and with SIGPIPE unblocked where the
 * dialog blocks it: what BorrowProcess keeps of them in borrowedProcess
 * (ScreenSelectorState.h).  A locale that a callback gives its thread
 * (uselocale) is the host's from then on.  Outside a call, callbacks run
 * as the thread is. */

/* An exception thrown by a callback, of any runtime or language, stops
 * there: it would otherwise unwind through the toolkit's frames and leave
 * the dialog half alive.  From then on every call through a slot is
 * skipped as for an emptied slot, and the entry point hands it back once
 * the dialog is gone. */
gboolean HostCallFailed(void);
/* Raises the kept C++ exception again, into the host's frames, and forgets
 * it; returns, with a line, when nothing there takes it or when it was
 * another language's error, which is not kept. */
void RethrowHostException(void);

/* ---- What the host hands over ------------------------------------------------ */

/* The characters of a host text value; "" for a missing one. */
const char *TextChars(const VelquinString *text);
/* `text` when it is valid UTF-8, as the toolkit needs every shown text to
 * be; otherwise a copy with each bad byte replaced by U+FFFD, left in
 * *copy for the caller to free (null when no copy was made). */
const char *ShownText(const char *text, gchar **copy);
/* Entries of a host vector, counted from its two addresses; swapped ends
 * read as an empty vector rather than a huge one. */
size_t VectorLength(const void *begin, const void *end, size_t entrySize);

#endif /* SCREEN_SELECTOR_HOST_H */
