/*
 * ScreenSelectorState.h: the library's module state in two records, the
 * current dialog's and what is borrowed from the host's process, each
 * defined once (ScreenSelectorState.cpp).  The files above read and write
 * their own fields; nothing here calls anything.
 */
#ifndef SCREEN_SELECTOR_STATE_H
#define SCREEN_SELECTOR_STATE_H

#include "ScreenSelector.h"

#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <X11/Xlib.h>
#include <gtk/gtk.h>

/* ------------------------------------------------------------------------
 * The current dialog: one at a time, from its claim to its tear-down.
 * Nothing is reset between dialogs: each overwrites what it uses.  What
 * lives across dialogs on purpose stays with the file that keeps it: the
 * fallback resolution (ScreenSelectorPages.cpp), the fitted pictures
 * (ScreenSelectorPictures.cpp).
 * ------------------------------------------------------------------------ */

typedef struct {
    /* Its life (ScreenSelectorDialog.cpp) */
    int state;               /* DIALOG_*, claimed by one thread at a time */
    pthread_t thread;        /* the one that claimed it, or 0 */
    guint loopLevel;         /* gtk_main_level() of the dialog's own loop */
    gboolean windowLost;     /* the window went while the dialog was built */
    gboolean configuringRow; /* the host rebinds an input row */

    /* Its objects, by layout id; only ScreenSelectorBuilder.cpp touches
     * the builder, every other file asks it for what it holds.  Null once
     * released. */
    GtkBuilder *builder;

    /* Its pages (ScreenSelectorPages.cpp) */
    GList *listColumns; /* the input list's columns, as the view gave them */
    const VelquinResolutionList *resolutions; /* the host's, read in place */

    /* Its language (ScreenSelectorTranslations.cpp): the library's domain
     * as LibraryTextDomain found it, and the name (of LANGUAGE or the
     * locale) whose catalog of it the labels come from, null where they
     * are English. */
    const char *textDomain;
    gchar *language;
} CurrentDialog;

extern CurrentDialog currentDialog;

/* ------------------------------------------------------------------------
 * What a call borrows from the host's process, and what the toolkit's
 * start leaves in it (ScreenSelectorProcess.cpp).  The X handlers' fields
 * are read atomically, by handlers that may run on any thread.
 * ------------------------------------------------------------------------ */

typedef struct {
    /* For the length of a call: between BorrowProcess and ReturnProcess */
    gboolean borrowed;
    pthread_t callThread;   /* the thread of the call */
    locale_t personsLocale; /* the dialog's, or null where there is none */
    /* The thread's locale as the host has it, the one at the call, or the
     * one that a callback gave the thread since; the host's callbacks run
     * in it (ScreenSelectorHost.cpp).  Null outside a call. */
    locale_t hostLocale;
    gboolean blockedSigpipe; /* on the call's thread; unblocked for the callbacks */
    XErrorHandler hostErrorHandler; /* the host's at the call */
    XIOErrorHandler hostIOErrorHandler;

    /* Around the toolkit's start, in every call */
    struct sigaction sigpipeBeforeStart;
    gchar *launcherStartupId; /* the host's, blanked for the first start, or null */
    gboolean trapped;            /* the library's trap held */

    /* For the rest of the process, from the first call or start on.  The
     * toolkit's start is noted once, here: the process that started it,
     * which ScreenSelectorProcessCheck.cpp asks too. */
    pid_t toolkitProcess;    /* 0 until the toolkit has started */
    Display *toolkitDisplay; /* the toolkit's connection, once it started */
    XErrorHandler toolkitErrorHandler;
    XIOErrorHandler toolkitIOErrorHandler;
    gboolean localeLeft;       /* the toolkit told to leave the process's locale */
    gboolean exitHandlerAdded; /* ReturnProcess runs at exit */
    /* Pango's default language, taken once in the person's LC_CTYPE;
     * volatile, since Pango declares the call const. */
    PangoLanguage *volatile personsLanguage;
} BorrowedProcess;

extern BorrowedProcess borrowedProcess;

#endif /* SCREEN_SELECTOR_STATE_H */
