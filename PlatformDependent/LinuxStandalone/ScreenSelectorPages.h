/*
 * ScreenSelectorPages.h: the dialog's three pages, the input list and the
 * resolution and quality lists of the "Graphics" tab: what each shows from
 * the host and what each hands back.
 */
#ifndef SCREEN_SELECTOR_PAGES_H
#define SCREEN_SELECTOR_PAGES_H

#include <gtk/gtk.h>

/* The input list's columns, as the view gave them once it had all three;
 * freed by the dialog's tear-down. */
extern GList *listColumns;

/* Set-up, once per dialog, in this order, before the window is shown. */
void SetupInputList(void);
void LoadInputList(void);
void SetupResolutions(void);
void SetupQualityLevels(void);

/* An activation of the input list's row at `path` in `column` (or none):
 * asks the host to rebind that axis.  True when the host reports a new
 * binding; the row is then reloaded with ReloadInputRow.  Prints "Invalid
 * path!" for a path without a row. */
gboolean ConfigureInputRow(GtkTreePath *path, GtkTreeViewColumn *column);
/* Shows the host's new texts for the axis at `path`. */
void ReloadInputRow(GtkTreePath *path);

/* On OK, in this order: hand the user's choices to the host. */
void SaveResolution(void);
void SaveQuality(void);

#endif /* SCREEN_SELECTOR_PAGES_H */
