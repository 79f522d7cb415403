/*
 * ScreenSelectorBuilder.h: the dialog's builder, from its creation to its
 * release: the library's text domain, the layout text, what the code
 * relies on in it, and its signal bindings.
 */
#ifndef SCREEN_SELECTOR_BUILDER_H
#define SCREEN_SELECTOR_BUILDER_H

#include "ScreenSelectorLayoutIds.h"
#include "ScreenSelectorPage.h"

#include <stddef.h>

#include <gtk/gtk.h>

/* What signals one of the library's exports may be bound to. */
enum {
    HANDLES_CLICKED = 1 << 0,      /* no parameters, no result */
    HANDLES_EVENT = 1 << 1,        /* one GdkEvent, a boolean result */
    HANDLES_ROW_ACTIVATED = 1 << 2 /* a GtkTreeView's path and column */
};

/* One of the library's exports, as a layout's signal binding may name it;
 * `signals` 0 for an export that is no handler at all. */
typedef struct {
    const char *name;
    void *address;
    unsigned signals;
} LayoutHandler;

/* The current dialog's builder (currentDialog.builder), which holds its
 * objects by layout id: every part of the dialog fetches them through the
 * calls below at each use, and only this file touches the builder. */

/* Creates the builder with the library's own translations; false, with
 * "Error creating ui builder", when the toolkit makes none. */
gboolean CreateBuilder(void);
/* Parses ScreenSelectorUI into the builder and checks that it can make a
 * dialog of the window, the banner and the `count` pages; on failure prints
 * why and returns false. */
gboolean LoadLayout(const DialogPage *pages, size_t count);
/* Connects the layout's signal bindings to their handlers; `exports` are
 * the library's own, each bound only to a signal that it can take, and
 * other names are looked up by the loader, then through `module` (the
 * host's handle of this library, or null).  On a binding that cannot work
 * prints why, connects none and returns false. */
gboolean ConnectLayoutSignals(const LayoutHandler *exports, size_t count, void *module);
/* Says, as for a layout that cannot make a dialog, that the layout's
 * window was destroyed while the dialog was set up. */
void ReportWindowDestroyed(void);
/* A layout object of the class asked for, or null: a host's layout may
 * lack one that the code only dresses, or have it as something else. */
GObject *LayoutObject(const char *id, GType type);
/* The same for a widget. */
GtkWidget *LayoutWidget(const char *id, GType type);
/* The dialog's window, which every layout that loaded has. */
GtkWindow *DialogWindow(void);
/* Destroys every window that the builder made, the dialog's and any other,
 * then drops the builder. */
void ReleaseBuilder(void);

#endif /* SCREEN_SELECTOR_BUILDER_H */
