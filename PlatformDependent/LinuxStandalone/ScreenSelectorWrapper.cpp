/*
 * ScreenSelectorWrapper.cpp: the game configuration dialog.
 *
 * The host registers eight callbacks and calls LoadScreenSelectorWindow; the
 * dialog is built from the layout text, filled from the callbacks, and hands
 * the user's choices back through them when OK is pressed.  This file holds
 * the host interface and the dialog's lifecycle; ScreenSelectorPrivate.h
 * lists the others.
 */
#include "ScreenSelectorPrivate.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ScreenSelectorLayout.h" /* generated from ScreenSelector.ui */

/* ------------------------------------------------------------------------
 * Module state: one dialog at a time
 * ------------------------------------------------------------------------ */

GtkBuilder *builder;
void *module;
static gchar *hostLocale; /* the host's locale while a dialog runs */

/* ------------------------------------------------------------------------
 * Host interface
 * ------------------------------------------------------------------------ */

static VelquinGetAxisDescriptionFunc GetAxisDescription;
static VelquinConfigureAxisFunc ConfigureAxis;
static VelquinGetResolutionsFunc GetResolutions;
static VelquinGetSelectedResolutionFunc GetSelectedResolution;
static VelquinSetSelectedResolutionFunc SetSelectedResolution;
static VelquinGetQualityLevelsFunc GetQualityLevels;
static VelquinGetSelectedQualityLevelFunc GetSelectedQualityLevel;
static VelquinSetSelectedQualityLevelFunc SetSelectedQualityLevel;

const char *ScreenSelectorUI = screenSelectorLayout;

/* The slots are read once per call, whole: a host may re-register its
 * callbacks from another thread while a dialog runs. */
#define LOAD_SLOT(slot) __atomic_load_n(&(slot), __ATOMIC_ACQUIRE)
#define STORE_SLOT(slot, value) __atomic_store_n(&(slot), (value), __ATOMIC_RELEASE)

void
SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                      VelquinConfigureAxisFunc configureAxis,
                      VelquinGetResolutionsFunc getResolutions,
                      VelquinGetSelectedResolutionFunc getSelectedResolution,
                      VelquinSetSelectedResolutionFunc setSelectedResolution,
                      VelquinGetQualityLevelsFunc getQualityLevels,
                      VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                      VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel)
{
    STORE_SLOT(GetAxisDescription, getAxisDescription);
    STORE_SLOT(ConfigureAxis, configureAxis);
    STORE_SLOT(GetResolutions, getResolutions);
    STORE_SLOT(GetSelectedResolution, getSelectedResolution);
    STORE_SLOT(SetSelectedResolution, setSelectedResolution);
    STORE_SLOT(GetQualityLevels, getQualityLevels);
    STORE_SLOT(GetSelectedQualityLevel, getSelectedQualityLevel);
    STORE_SLOT(SetSelectedQualityLevel, setSelectedQualityLevel);
}

/* Calling an empty slot would jump to address zero inside the player. */
static gboolean
CallbacksAreSet(void)
{
    return LOAD_SLOT(GetAxisDescription) && LOAD_SLOT(ConfigureAxis) &&
           LOAD_SLOT(GetResolutions) && LOAD_SLOT(GetSelectedResolution) &&
           LOAD_SLOT(SetSelectedResolution) && LOAD_SLOT(GetQualityLevels) &&
           LOAD_SLOT(GetSelectedQualityLevel) && LOAD_SLOT(SetSelectedQualityLevel);
}

/* An emptied slot reads as a host without axes. */
void
CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary)
{
    VelquinGetAxisDescriptionFunc call = LOAD_SLOT(GetAxisDescription);

    if (call)
        call(index, name, primary, secondary);
    else
        name[0] = '\0';
}

gboolean
CallConfigureAxis(gint32 index, gboolean secondary)
{
    VelquinConfigureAxisFunc call = LOAD_SLOT(ConfigureAxis);

    return call && call(index, secondary ? 1 : 0) != 0;
}

const VelquinResolutionList *
CallGetResolutions(void)
{
    VelquinGetResolutionsFunc call = LOAD_SLOT(GetResolutions);

    return call ? call() : NULL;
}

/* The out-parameters keep what the caller put there when the slot is
 * empty. */
void
CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed)
{
    VelquinGetSelectedResolutionFunc call = LOAD_SLOT(GetSelectedResolution);

    if (call)
        call(width, height, windowed);
}

void
CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed)
{
    VelquinSetSelectedResolutionFunc call = LOAD_SLOT(SetSelectedResolution);

    if (call)
        call(width, height, windowed ? 1 : 0);
}

const VelquinStringList *
CallGetQualityLevels(void)
{
    VelquinGetQualityLevelsFunc call = LOAD_SLOT(GetQualityLevels);

    return call ? call() : NULL;
}

/* -1 selects no row. */
gint32
CallGetSelectedQualityLevel(void)
{
    VelquinGetSelectedQualityLevelFunc call = LOAD_SLOT(GetSelectedQualityLevel);

    return call ? call() : -1;
}

void
CallSetSelectedQualityLevel(gint32 level)
{
    VelquinSetSelectedQualityLevelFunc call = LOAD_SLOT(SetSelectedQualityLevel);

    if (call)
        call(level);
}

const char *
TextChars(const VelquinString *text)
{
    return text && text->chars ? text->chars : "";
}

/* Each byte that is not part of a valid UTF-8 sequence becomes U+FFFD. */
static gchar *
MakeValidUtf8(const char *text)
{
    GString *valid = g_string_sized_new(strlen(text) + 3);
    const gchar *rest = text, *bad;
    gssize left = (gssize) strlen(text);

    while (left > 0 && !g_utf8_validate(rest, left, &bad)) {
        g_string_append_len(valid, rest, bad - rest);
        g_string_append(valid, "\xef\xbf\xbd");
        left -= bad - rest + 1;
        rest = bad + 1;
    }
    g_string_append_len(valid, rest, left);
    return g_string_free(valid, FALSE);
}

/* Shown texts must be UTF-8: the toolkit warns about any other text, and
 * the X library leaks while it converts a window title that is not.  The
 * host's text itself when it is valid, as nearly every one is; otherwise a
 * copy with each bad byte replaced by U+FFFD, left in *copy for the caller
 * to free. */
const char *
ShownText(const char *text, gchar **copy)
{
    *copy = g_utf8_validate(text, -1, NULL) ? NULL : MakeValidUtf8(text);
    return *copy ? *copy : text;
}

/* Swapped ends read as an empty vector rather than a huge one. */
size_t
VectorLength(const void *begin, const void *end, size_t entrySize)
{
    uintptr_t first = (uintptr_t) begin, last = (uintptr_t) end;

    return last > first ? (last - first) / entrySize : 0;
}

/* ------------------------------------------------------------------------
 * Dialog lifecycle
 * ------------------------------------------------------------------------ */

static gboolean
InitializeGtk(void)
{
    int argc = 0;
    char **argv = NULL;

    gtk_set_locale();
    return gtk_init_check(&argc, &argv);
}

/* The builder finds classes only once they are registered. */
static void
InitializeTypes(void)
{
    static GType (*const types[])(void) = {
        gtk_list_store_get_type,   gtk_window_get_type,
        gtk_vbox_get_type,         gtk_image_get_type,
        gtk_notebook_get_type,     gtk_hbox_get_type,
        gtk_frame_get_type,        gtk_alignment_get_type,
        gtk_tree_view_get_type,    gtk_label_get_type,
        gtk_check_button_get_type, gtk_scrolled_window_get_type,
    };

    for (size_t i = 0; i < G_N_ELEMENTS(types); i++)
        printf("Preloaded type %s\n", g_type_name(types[i]()));
}

static void
ShutdownGtk(void)
{
    GtkWidget *window =
        GTK_WIDGET(gtk_builder_get_object(builder, "screenSelectorWindow"));

    gtk_widget_hide_all(window);
    g_list_free(listColumns);
    listColumns = NULL;
    g_object_unref(builder);
    builder = NULL;
    gtk_widget_destroy(window);
    gtk_main_quit();
}

static gboolean
RunDialog(const VelquinString *title, const VelquinString *iconPath,
          const VelquinString *bannerPath)
{
    if (!InitializeGtk()) {
        puts("Error initializing Gtk+");
        return FALSE;
    }
    InitializeTypes();

    builder = gtk_builder_new();
    if (!builder) {
        puts("Error creating ui builder");
        return FALSE;
    }
    UseLibraryTranslations();
    if (!LoadLayout())
        return FALSE;
    ConnectLayoutSignals();

    SetupMainWindow(TextChars(title), TextChars(iconPath), TextChars(bannerPath));
    SetupInputList();
    LoadInputList();
    SetupResolutions();
    SetupQualityLevels();
    SetupAccess();

    gtk_widget_show_all(GTK_WIDGET(gtk_builder_get_object(builder, "screenSelectorWindow")));
    gtk_main();
    return TRUE;
}

/* The dialog runs in the person's locale; the host gets its own back,
 * so that its number formatting after the call, or in its exit handlers
 * after Cancel, is what it was before. */
static void
RestoreHostLocale(void)
{
    if (hostLocale)
        setlocale(LC_ALL, hostLocale);
    g_free(hostLocale);
    hostLocale = NULL;
}

VelquinBool
LoadScreenSelectorWindow(void *handle, const VelquinString *title,
                         const VelquinString *iconPath,
                         const VelquinString *bannerPath)
{
    gboolean shown;

    if (!CallbacksAreSet()) {
        puts("Host callbacks are not set up; call SetupVelquinCallbacks first");
        return FALSE;
    }

    module = handle;
    hostLocale = g_strdup(setlocale(LC_ALL, NULL));
    shown = RunDialog(title, iconPath, bannerPath);
    RestoreHostLocale();
    return shown;
}

void
OnScreenSelectorOK(GtkWidget *, void *)
{
    SaveResolution();
    SaveQuality();
    ShutdownGtk();
}

void
OnScreenSelectorQuit(GtkWidget *, void *)
{
    ShutdownGtk();
    RestoreHostLocale();
    exit(0);
}
