/*
 * ScreenSelectorProcessCheck.h: whether the toolkit can run in the host's
 * process at all, asked before the library touches it, and GLib's default
 * main context, taken for the call.
 */
#ifndef SCREEN_SELECTOR_PROCESS_CHECK_H
#define SCREEN_SELECTOR_PROCESS_CHECK_H

#include <glib.h>

/* False, with one line saying why ("Cannot show the dialog: ..."), in a
 * process that the toolkit cannot serve: one with GTK+ 3 in it, a setuid
 * or setgid one, a fork of the process that started the toolkit, or one
 * with too few free descriptors for the toolkit.  Touches no toolkit
 * state. */
gboolean ProcessCanShowDialog(void);
/* Takes GLib's default main context for the calling thread until
 * ReleaseMainContext; before the toolkit's first start it makes the
 * context first, unless the host has, and checks that the toolkit's start
 * still has its descriptors beside the context's.  False, with a line as
 * above, where that room is gone or another thread runs the context. */
gboolean AcquireMainContext(void);
/* Gives back the default main context that AcquireMainContext took. */
void ReleaseMainContext(void);
/* Whether fontconfig may start beside the toolkit's first start: false
 * once the toolkit has started, and where the descriptors left would not
 * serve both at once. */
gboolean HasRoomBesideToolkitStart(void);

#endif /* SCREEN_SELECTOR_PROCESS_CHECK_H */
