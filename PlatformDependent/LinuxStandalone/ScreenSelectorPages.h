/*
 * ScreenSelectorPages.h: the dialog's three pages, the input list and the
 * resolution and quality lists of the "Graphics" tab: what each shows from
 * the host and what each hands back.
 */
#ifndef SCREEN_SELECTOR_PAGES_H
#define SCREEN_SELECTOR_PAGES_H

#include "ScreenSelectorPage.h"

#include <stddef.h>

#include <gtk/gtk.h>

/* The pages, in the order of the dialog's set-up and OK: the input page,
 * then the resolution and quality pages; *count of them. */
const DialogPage *DialogPages(size_t *count);

/* An activation of a row of `view`: for the input list's row at `path` in
 * `column` (or none), asks the host to rebind that axis.  True when the
 * host reports a new binding; the row is then reloaded with
 * ReloadActivatedRow.  False, with nothing done, for any other view;
 * prints "Invalid path!" for a path without a row. */
gboolean ConfigureActivatedRow(GtkTreeView *view, GtkTreePath *path,
                               GtkTreeViewColumn *column);
/* Shows the host's new texts for the axis at `path`. */
void ReloadActivatedRow(GtkTreePath *path);

/* What the pages keep from their set-up until the dialog's tear-down (the
 * input list's columns) goes. */
void ReleasePages(void);

#endif /* SCREEN_SELECTOR_PAGES_H */
