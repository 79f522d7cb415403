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

/* The eight callbacks, in the order that the host registers them: one row
 * each, X(Name, KIND, result, parameters, arguments, empty), rows separated
 * by `_`.  The callback's type is VelquinNameFunc (ScreenSelector.h) and
 * its slot is read once per call by CallName, which takes the parameters
 * and passes the arguments on in the host's locale.  A slot that the host
 * emptied while a dialog runs, or that a host's exception left skipped, is
 * never called: a VALUE callback then gives `empty`, a VOID one does it.
 * A ninth callback would be a row here, its type in the public header and
 * an export of its own that registers it. */
#define HOST_CALLBACKS(X, _)                                                          \
    /* An emptied slot leaves an empty name: no axis. */                              \
    X(GetAxisDescription, VOID, void,                                                 \
      (gint32 index, char *name, char *primary, char *secondary),                     \
      (index, name, primary, secondary), name[0] = '\0') _                            \
    /* Whether the binding changed; false for an emptied slot. */                     \
    X(ConfigureAxis, VALUE, VelquinBool, (gint32 index, VelquinBool secondary),       \
      (index, secondary), 0) _                                                        \
    /* The host's list, or null for an emptied slot. */                               \
    X(GetResolutions, VALUE, const VelquinResolutionList *, (void), (), NULL) _       \
    /* The out-parameters keep what the caller put there for an emptied slot. */      \
    X(GetSelectedResolution, VOID, void,                                              \
      (gint32 *width, gint32 *height, VelquinBool *windowed), (width, height, windowed), \
      (void) 0) _                                                                     \
    X(SetSelectedResolution, VOID, void,                                              \
      (gint32 width, gint32 height, VelquinBool windowed), (width, height, windowed), \
      (void) 0) _                                                                     \
    /* The host's list, or null for an emptied slot. */                               \
    X(GetQualityLevels, VALUE, const VelquinStringList *, (void), (), NULL) _         \
    /* -1, which selects no row, for an emptied slot. */                              \
    X(GetSelectedQualityLevel, VALUE, gint32, (void), (), -1) _                       \
    X(SetSelectedQualityLevel, VOID, void, (gint32 level), (level), (void) 0)

#define DECLARE_HOST_CALL(Name, kind, Result, parameters, arguments, empty) \
    Result Call##Name parameters;
HOST_CALLBACKS(DECLARE_HOST_CALL, )
#undef DECLARE_HOST_CALL

/* Whether all eight slots are set: calling an empty one would jump to
 * address zero inside the player. */
gboolean CallbacksAreSet(void);

/* The callbacks run in a copy of `locale`, the host's at the call, while
 * the dialog itself runs in the person's; from StopHostLocale on, in the
 * thread's own. */
void UseHostLocale(locale_t locale);
void StopHostLocale(void);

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
