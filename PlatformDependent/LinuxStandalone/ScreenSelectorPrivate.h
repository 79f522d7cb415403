/*
 * ScreenSelectorPrivate.h: what the library's files share; hosts never see
 * it.
 *
 * ScreenSelectorWrapper.cpp   host interface and the dialog's lifecycle
 * ScreenSelectorBuilder.cpp   the layout text: loading, checking, signals
 * ScreenSelectorWindow.cpp    the window's title, icon and banner
 * ScreenSelectorLists.cpp     what the three lists share
 * ScreenSelectorPages.cpp     the input, resolution and quality pages
 * ScreenSelectorAccess.cpp    translations, keys, screen readers, window size
 */
#ifndef SCREEN_SELECTOR_PRIVATE_H
#define SCREEN_SELECTOR_PRIVATE_H

#include "ScreenSelector.h"

#include <stddef.h>

#include <gtk/gtk.h>

/* ---- Older C libraries -------------------------------------------------- */

/* Binds a loader call to its first version, so that the library loads
 * where the C library is older than the one it was built on (the build
 * checks that no symbol needs a version newer than 2.15). */
#if defined(__i386__)
#define USE_FIRST_GLIBC_VERSION(name) __asm__(".symver " #name "," #name "@GLIBC_2.0")
#elif defined(__x86_64__)
#define USE_FIRST_GLIBC_VERSION(name) __asm__(".symver " #name "," #name "@GLIBC_2.2.5")
#else
#define USE_FIRST_GLIBC_VERSION(name)
#endif

/* ---- Module state: one dialog at a time ---------------------------------- */

extern GtkBuilder *builder; /* the current dialog's objects, by id */
extern void *module;        /* the host's handle of this library */
extern GList *listColumns;  /* the input list's columns */

/* ---- Host interface (ScreenSelectorWrapper.cpp) ---------------------------- */

/* The host's callbacks.  A slot that the host emptied while a dialog runs
 * is never called: the call reads as "nothing there" (no axis, no list, no
 * change) and a setter is skipped. */
void CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary);
gboolean CallConfigureAxis(gint32 index, gboolean secondary);
const VelquinResolutionList *CallGetResolutions(void);
void CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed);
void CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed);
const VelquinStringList *CallGetQualityLevels(void);
gint32 CallGetSelectedQualityLevel(void);
void CallSetSelectedQualityLevel(gint32 level);

/* Whether a dialog is on screen with its loop running and has not ended:
 * only then may a handler act. */
gboolean DialogIsRunning(void);

/* The characters of a host text value; "" for a missing one. */
const char *TextChars(const VelquinString *text);
/* `text` when it is valid UTF-8, else a repaired copy left in *copy (which
 * the caller frees; null when no copy was made). */
const char *ShownText(const char *text, gchar **copy);
/* Entries of a host vector, counted from its two addresses. */
size_t VectorLength(const void *begin, const void *end, size_t entrySize);

/* ---- Layout (ScreenSelectorBuilder.cpp) ------------------------------------ */

/* Parses ScreenSelectorUI into `builder` and checks that it can make a
 * dialog; on failure prints why, releases the builder and returns false. */
gboolean LoadLayout(void);
/* Destroys every window that the builder made, then drops the builder. */
void ReleaseBuilder(void);
/* Connects the layout's signal bindings to their handlers; on a binding
 * that cannot work prints why, connects none, releases the builder and
 * returns false. */
gboolean ConnectLayoutSignals(void);

/* ---- Window (ScreenSelectorWindow.cpp) -------------------------------------- */

void SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath);

/* ---- Lists (ScreenSelectorLists.cpp) ----------------------------------------- */

void AppendTextColumn(GtkTreeView *view, const char *title, int storeColumn);

/* The font of a list's text cells, and its table of advances once a long
 * list needs it. */
#define PRINTABLES ('~' - ' ' + 1) /* printable ASCII characters */

typedef struct {
    GtkTreeView *view;
    PangoLayout *layout; /* made when first needed */
    gint *advances;
    gboolean noAdvances;
    gboolean inTable[PRINTABLES]; /* characters that the table has */
    gboolean seen[PRINTABLES];    /* those of the texts so far */
} ListFont;

#define WIDTH_CANDIDATES 8

/* The texts of one column so far, for its width: the widest measured, and
 * the rows of the highest estimates. */
typedef struct {
    ListFont *font;
    GtkTreeModel *model;
    int storeColumn;
    gint texts;           /* noted so far */
    GtkTreeIter firstRow; /* the first one's */
    gint widest;          /* Pango units */
    gint unmeasured;      /* highest estimate of a text left unmeasured, or -1 */
    int candidates;
    GtkTreeIter rows[WIDTH_CANDIDATES];
    gint estimates[WIDTH_CANDIDATES];
} ColumnTexts;

void OpenListFont(ListFont *font, GtkTreeView *view);
void CloseListFont(ListFont *font);
void StartColumnTexts(ColumnTexts *texts, ListFont *font, GtkTreeModel *model,
                      int storeColumn);
gboolean NoteColumnText(ColumnTexts *texts, const char *text, GtkTreeIter *row);
gboolean HasFewTexts(const ColumnTexts *texts);
void FitColumnToTexts(GtkTreeView *view, int position, ColumnTexts *texts);
void UseFixedRowHeights(GtkTreeView *view);
void FitFixedColumnToText(GtkTreeView *view, int position, const char *text);
void HighlightRow(GtkTreeView *view, GtkListStore *store, GtkTreeIter *row);
gboolean GetCursorRow(GtkTreeView *view, gint *row);

/* ---- Pages (ScreenSelectorPages.cpp) ------------------------------------------ */

void SetupInputList(void);
void LoadInputList(void);
void SetupResolutions(void);
void SaveResolution(void);
void SetupQualityLevels(void);
void SaveQuality(void);

/* ---- Access (ScreenSelectorAccess.cpp) ---------------------------------------- */

/* Binds the library's own catalogs and gives the builder their domain;
 * between creating the builder and parsing the layout. */
void UseLibraryTranslations(void);
/* Escape and Return, names for screen readers, the input list's focus
 * column and a window that fits the work area; once the pages are filled,
 * before the window is shown. */
void SetupAccess(void);

#endif /* SCREEN_SELECTOR_PRIVATE_H */
