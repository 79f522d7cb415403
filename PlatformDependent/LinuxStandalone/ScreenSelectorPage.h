/*
 * ScreenSelectorPage.h: a page of the dialog as the code knows it: the
 * layout's ids of its list and of the widgets around it, what the list
 * holds, and the page's part in the dialog's set-up and OK.  The pages
 * themselves are in ScreenSelectorPages.cpp; the builder's checks, the keys
 * and screen readers, and the dialog's set-up and OK go through them all.
 */
#ifndef SCREEN_SELECTOR_PAGE_H
#define SCREEN_SELECTOR_PAGE_H

#include <gtk/gtk.h>

typedef struct DialogPage DialogPage;

struct DialogPage {
    const char *view;          /* its list, a GtkTreeView */
    const char *store;         /* the list's GtkListStore */
    int columns;               /* gchararray columns that the code fills, from 0 */
    const char *widget;        /* another widget that the page uses, or null */
    GType (*widgetType)(void); /* and the class it is used as */
    const char *label;         /* the label that stands for the list on screen */
    const char *hint;          /* a label beside it that says what to do, or null */
    gboolean returnPressesOk;  /* its rows do nothing when activated */
    /* Fills the page from the host, once per dialog, before it is shown. */
    void (*setup)(const DialogPage *page);
    /* Hands the person's choice back to the host on OK; null for none. */
    void (*save)(const DialogPage *page);
};

#endif /* SCREEN_SELECTOR_PAGE_H */
