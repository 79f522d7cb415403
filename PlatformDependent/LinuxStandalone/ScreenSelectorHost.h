/*
 * ScreenSelectorHost.h: the boundary with the host player.  Every call into
 * the host goes through here, and so does every text that comes from it.
 * Nothing here calls anything else of the library.
 */
#ifndef SCREEN_SELECTOR_HOST_H
#define SCREEN_SELECTOR_HOST_H

#include "ScreenSelector.h"

#include <locale.h>
#include <stddef.h>

#include <glib.h>

/* ---- The host's callbacks --------------------------------------------------- */

/* Whether all eight slots are set: calling an empty one would jump to
 * address zero inside the player. */
gboolean CallbacksAreSet(void);

/* The callbacks, each slot read once per call.  A slot that the host
 * emptied while a dialog runs is never called: the call reads as "nothing
 * there" and a setter is skipped. */

/* An emptied slot leaves an empty name: no axis. */
void CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary);
/* Whether the binding changed; false for an emptied slot. */
gboolean CallConfigureAxis(gint32 index, gboolean secondary);
/* The host's list, or null for an emptied slot. */
const VelquinResolutionList *CallGetResolutions(void);
/* The out-parameters keep what the caller put there for an emptied slot. */
void CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed);
void CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed);
/* The host's list, or null for an emptied slot. */
const VelquinStringList *CallGetQualityLevels(void);
/* -1, which selects no row, for an emptied slot. */
gint32 CallGetSelectedQualityLevel(void);
void CallSetSelectedQualityLevel(gint32 level);

/* The locale that the callbacks run in (a copy of the host's at the call,
 * while the dialog itself runs in the person's); (locale_t) 0 for the
 * thread's own. */
void SetHostCallLocale(locale_t locale);

/* An exception thrown by a callback stops there: it would otherwise unwind
 * through the toolkit's frames and leave the dialog half alive.  It is
 * kept, every later call through a slot is skipped as for an emptied
 * slot, and the entry point rethrows it once the dialog is gone. */
gboolean HostCallFailed(void);
/* Throws the kept exception, if any, and forgets it. */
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
