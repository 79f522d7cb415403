/*
 * ScreenSelectorBuilder.h: the dialog's builder, from its creation to its
 * release: the library's text domain, the layout text, what the code
 * relies on in it, and its signal bindings.
 */
#ifndef SCREEN_SELECTOR_BUILDER_H
#define SCREEN_SELECTOR_BUILDER_H

#include <stddef.h>

#include <gtk/gtk.h>

/* The current dialog's objects, by layout id; every part of the dialog
 * fetches its widgets through it at each use.  Null once released. */
extern GtkBuilder *builder;
/* The host's handle of this library, set at each call of the entry point:
 * where a handler name is looked up when the default lookup misses it. */
extern void *module;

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

/* Creates `builder` with the library's own translations; false, with
 * "Error creating ui builder", when the toolkit makes none. */
gboolean CreateBuilder(void);
/* Parses ScreenSelectorUI into `builder` and checks that it can make a
 * dialog; on failure prints why, releases the builder and returns false. */
gboolean LoadLayout(void);
/* Connects the layout's signal bindings to their handlers; `exports` are
 * the library's own, each bound only to a signal that it can take.  On a
 * binding that cannot work prints why, connects none, releases the builder
 * and returns false. */
gboolean ConnectLayoutSignals(const LayoutHandler *exports, size_t count);
/* A layout object of the class asked for, or null: a host's layout may
 * lack one that the code only dresses, or have it as something else. */
GtkWidget *LayoutWidget(const char *id, GType type);
/* Destroys every window that the builder made, the dialog's and any other,
 * then drops the builder. */
void ReleaseBuilder(void);

#endif /* SCREEN_SELECTOR_BUILDER_H */
