/*
 * ScreenSelectorProcessCheck.h: whether the toolkit can run in the host's
 * process at all, asked before the library touches it.
 */
#ifndef SCREEN_SELECTOR_PROCESS_CHECK_H
#define SCREEN_SELECTOR_PROCESS_CHECK_H

#include <glib.h>

/* False, with one line saying why ("Cannot show the dialog: ..."), in a
 * process that the toolkit cannot serve: one with GTK+ 3 in it, a setuid
 * or setgid one, a fork of the process that started the toolkit, one with
 * too few free descriptors for the toolkit, or one where another thread
 * runs GLib's default main context.  Touches no toolkit state.  On true
 * the calling thread owns the default main context until
 * ReleaseMainContext. */
gboolean ProcessCanShowDialog(void);
/* Whether fontconfig may start beside the toolkit's first start: false
 * once the toolkit has started, and where the descriptors left would not
 * serve both at once. */
gboolean HasRoomBesideToolkitStart(void);
/* Gives back the default main context that ProcessCanShowDialog took. */
void ReleaseMainContext(void);

/* The toolkit has started in this process. */
void NoteToolkitStarted(void);

#endif /* SCREEN_SELECTOR_PROCESS_CHECK_H */
