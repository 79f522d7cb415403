/*
 * ScreenSelectorBuilder.cpp: the dialog's currentDialog.builder, from its creation to its
 * release.  It gets the library's own text domain, parses the layout text
 * once ScreenSelectorLayoutScan.cpp has looked at it, is checked for the
 * objects, stores and views that the code relies on (the widgets inside
 * the window), and has its signal bindings connected to their handlers by
 * symbol lookup, each of the library's own exports only to a signal that
 * it can take, and other names only to functions.
 */
#include "ScreenSelectorBuilder.h"

#include "ScreenSelector.h"
#include "ScreenSelectorCompat.h"
#include "ScreenSelectorLayoutError.h"
#include "ScreenSelectorLayoutScan.h"
#include "ScreenSelectorOutput.h"
#include "ScreenSelectorState.h"
#include "ScreenSelectorTranslations.h"

#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ScreenSelectorLayout.h" /* generated from ScreenSelector.ui */

USE_FIRST_GLIBC_VERSION(dlsym);
USE_FIRST_GLIBC_VERSION(dladdr1);

const char *ScreenSelectorUI = screenSelectorLayout;

/* ------------------------------------------------------------------------
 * Creation, with the library's translations
 * ------------------------------------------------------------------------ */

gboolean
CreateBuilder(void)
{
    const char *domain;

    currentDialog.builder = gtk_builder_new();
    if (!currentDialog.builder) {
        PrintLine("Error creating ui builder");
        return FALSE;
    }
    domain = LibraryTextDomain();
    if (domain)
        gtk_builder_set_translation_domain(currentDialog.builder, domain);
    return TRUE;
}

/* ------------------------------------------------------------------------
 * The layout text, and what the code relies on in it
 * ------------------------------------------------------------------------ */

GObject *
LayoutObject(const char *id, GType type)
{
    GObject *object = gtk_builder_get_object(currentDialog.builder, id);

    return object && G_TYPE_CHECK_INSTANCE_TYPE(object, type) ? object : NULL;
}

/* A truncated text parses without error but lacks objects; treat that as
 * a parse failure too. */
static gboolean
CheckObject(const char *id, GType type, GError **error)
{
    if (!LayoutObject(id, type))
        return FailLayout(error, "no object \"%s\" of class %s", id, g_type_name(type));
    return TRUE;
}

/* The objects that the code fetches by id, with the class it uses them as:
 * the window, the banner, and each page's list, store and other widget. */
static gboolean
CheckRequiredObjects(const DialogPage *pages, size_t count, GError **error)
{
    if (!CheckObject(WINDOW_ID, GTK_TYPE_WINDOW, error) ||
        !CheckObject(BANNER_ID, GTK_TYPE_IMAGE, error))
        return FALSE;
    for (size_t i = 0; i < count; i++)
        if (!CheckObject(pages[i].view, GTK_TYPE_TREE_VIEW, error) ||
            !CheckObject(pages[i].store, GTK_TYPE_LIST_STORE, error) ||
            (pages[i].widget && !CheckObject(pages[i].widget, pages[i].widgetType(), error)))
            return FALSE;
    return TRUE;
}

/* The person sees only what is inside the window: the builder leaves out
 * a child that its container does not take (of a child type that it does
 * not know, say), and the code would still find it by id. */
static gboolean
CheckInsideWindow(const char *id, GtkWidget *window, GError **error)
{
    GtkWidget *widget = LayoutWidget(id, GTK_TYPE_WIDGET);

    if (widget && widget != window && gtk_widget_get_toplevel(widget) != window)
        return FailLayout(error, "widget \"%s\" is not inside the window", id);
    return TRUE;
}

/* Every object that the code uses is inside the window; the two buttons
 * are not required, but where the layout has them they are the way to end
 * the dialog. */
static gboolean
CheckPlacement(const DialogPage *pages, size_t count, GError **error)
{
    GtkWidget *window = GTK_WIDGET(DialogWindow());

    if (gtk_widget_get_parent(window))
        return FailLayout(error, "window \"" WINDOW_ID "\" is inside another widget");
    if (!CheckInsideWindow(BANNER_ID, window, error))
        return FALSE;
    for (size_t i = 0; i < count; i++)
        if (!CheckInsideWindow(pages[i].view, window, error) ||
            (pages[i].widget && !CheckInsideWindow(pages[i].widget, window, error)))
            return FALSE;
    return CheckInsideWindow(OK_BUTTON_ID, window, error) &&
           CheckInsideWindow(CANCEL_BUTTON_ID, window, error);
}

static gboolean
CheckStore(GtkTreeModel *store, const char *id, int columns, GError **error)
{
    if (gtk_tree_model_get_n_columns(store) != columns)
        return FailLayout(error, "store \"%s\" needs %d columns of type gchararray", id,
                          columns);
    for (int i = 0; i < columns; i++)
        if (gtk_tree_model_get_column_type(store, i) != G_TYPE_STRING)
            return FailLayout(error, "column %d of store \"%s\" is not of type gchararray",
                              i, id);
    if (gtk_tree_model_iter_n_children(store, NULL) != 0)
        return FailLayout(error, "store \"%s\" has rows of its own", id);
    return TRUE;
}

/* The code's columns are the only ones, and a view shows its own store (or
 * none until the code gives it one). */
static gboolean
CheckView(GtkTreeView *view, GtkTreeModel *store, const char *id, GError **error)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GList *columns = gtk_tree_view_get_columns(view);
    gboolean hasColumns = columns != NULL;

    g_list_free(columns);
    if (hasColumns)
        return FailLayout(error, "view \"%s\" has columns of its own", id);
    if (model && model != store)
        return FailLayout(error, "view \"%s\" shows another store than its own", id);
    return TRUE;
}

/* Each list and the store that the code fills: the code writes text into
 * every column, and row positions are the host's positions. */
static gboolean
CheckLists(const DialogPage *pages, size_t count, GError **error)
{
    for (size_t i = 0; i < count; i++) {
        GtkTreeModel *store = GTK_TREE_MODEL(LayoutObject(pages[i].store, GTK_TYPE_LIST_STORE));
        GtkTreeView *view = GTK_TREE_VIEW(LayoutWidget(pages[i].view, GTK_TYPE_TREE_VIEW));

        if (!CheckStore(store, pages[i].store, pages[i].columns, error) ||
            !CheckView(view, store, pages[i].view, error))
            return FALSE;
    }
    return TRUE;
}

static void
PrintLayoutError(GError *error)
{
    PrintLine("Error loading ui description: %s", error->message);
    g_error_free(error);
}

/* The built-in text is known good, and names no domain: the scan is for a
 * host's own text.  A host's copy of the built-in one is the same text. */
static gboolean
IsBuiltInLayout(const char *text, size_t length)
{
    return length == sizeof screenSelectorLayout - 1 &&
           (text == screenSelectorLayout || memcmp(text, screenSelectorLayout, length) == 0);
}

/* GTK 2.24's parser frees the builder's translation domain when the text
 * names another, and then uses it: the builder starts out with the text's
 * own, so that the parser has nothing to replace.  The built-in text names
 * none and keeps the library's. */
static gboolean
ParseLayout(const char *text, size_t length, GError **error)
{
    GtkBuilder *builder = currentDialog.builder;
    gchar *domain = NULL;
    gboolean parsed = FALSE;

    if (IsBuiltInLayout(text, length) || ScanLayout(builder, text, length, &domain, error)) {
        if (domain)
            gtk_builder_set_translation_domain(builder, domain);
        parsed = gtk_builder_add_from_string(builder, text, length, error) != 0;
    }
    g_free(domain);
    return parsed;
}

gboolean
LoadLayout(const DialogPage *pages, size_t count)
{
    const char *text = ScreenSelectorUI;
    size_t length = text ? strlen(text) : 0;
    GError *error = NULL;

    if (!text)
        FailLayout(&error, "no layout text");
    else if (ParseLayout(text, length, &error) && CheckRequiredObjects(pages, count, &error) &&
             CheckPlacement(pages, count, &error))
        CheckLists(pages, count, &error);

    if (!error) {
        StockButtonsFollowLabels(GTK_WIDGET(DialogWindow()));
        return TRUE;
    }
    PrintLayoutError(error);
    return FALSE;
}

void
ReportWindowDestroyed(void)
{
    GError *error = NULL;

    FailLayout(&error, "window \"" WINDOW_ID "\" was destroyed while the dialog was set up");
    PrintLayoutError(error);
}

/* ------------------------------------------------------------------------
 * Signal bindings
 * ------------------------------------------------------------------------ */

/* Whether a signal has the parameters and result that the handlers of
 * `signals` (HANDLES_*) take. */
static gboolean
HasShape(const GSignalQuery *query, unsigned signals)
{
    GType result = query->return_type & ~G_SIGNAL_TYPE_STATIC_SCOPE;
    GType first = query->n_params > 0 ? query->param_types[0] & ~G_SIGNAL_TYPE_STATIC_SCOPE : 0;
    GType second = query->n_params > 1 ? query->param_types[1] & ~G_SIGNAL_TYPE_STATIC_SCOPE : 0;

    if ((signals & HANDLES_CLICKED) && result == G_TYPE_NONE && query->n_params == 0)
        return TRUE;
    if ((signals & HANDLES_EVENT) && result == G_TYPE_BOOLEAN && query->n_params == 1 &&
        first == GDK_TYPE_EVENT)
        return TRUE;
    return (signals & HANDLES_ROW_ACTIVATED) && result == G_TYPE_NONE &&
           query->n_params == 2 && g_type_is_a(query->itype, GTK_TYPE_TREE_VIEW) &&
           first == GTK_TYPE_TREE_PATH && second == GTK_TYPE_TREE_VIEW_COLUMN;
}

/* The bindings are checked all before any is connected, so that a layout
 * that fails leaves no handler behind. */
typedef struct {
    GObject *object;
    gchar *signalName;
    GCallback handler;
    GObject *connectObject;
    GConnectFlags flags;
    gboolean ours;
} Binding;

typedef struct {
    const LayoutHandler *exports;
    size_t count;
    void *module; /* where a name that the loader misses is looked up */
    GArray *bindings;
    GError *error;
} BindingList;

/* The export named `name`, or null. */
static const LayoutHandler *
FindExportNamed(const BindingList *list, const char *name)
{
    for (size_t i = 0; i < list->count; i++)
        if (strcmp(list->exports[i].name, name) == 0)
            return &list->exports[i];
    return NULL;
}

/* The export at `handler`, or null for a function that is not the
 * library's. */
static const LayoutHandler *
FindExport(const BindingList *list, GCallback handler)
{
    for (size_t i = 0; i < list->count; i++)
        if (list->exports[i].address == (void *) handler)
            return &list->exports[i];
    return NULL;
}

/* The signal `signalName` of the object, in *id; false for one that it
 * does not have. */
static gboolean
FindSignal(GObject *object, const gchar *signalName, guint *id)
{
    GQuark detail;

    return g_signal_parse_name(signalName, G_OBJECT_TYPE(object), id, &detail, TRUE);
}

/* Only the library's own exports are judged: a host that names functions
 * of its own in a layout of its own vouches for them. */
static gboolean
HandlerFitsSignal(const LayoutHandler *export_, GObject *object, const gchar *signalName)
{
    GSignalQuery query;
    guint id;

    if (!export_)
        return TRUE;
    if (!export_->signals || !FindSignal(object, signalName, &id))
        return FALSE;
    g_signal_query(id, &query);
    return HasShape(&query, export_->signals);
}

/* A name that the lookups resolve to data (environ, stdout) would be
 * called as code at the first emission.  The symbol at the address tells:
 * a data symbol, or none (a thread's variable), is no handler. */
static gboolean
IsFunction(GCallback handler)
{
    Dl_info place;
    const ElfW(Sym) *symbol = NULL;

    return dladdr1((void *) handler, &place, (void **) &symbol, RTLD_DL_SYMENT) && symbol &&
           ELF32_ST_TYPE(symbol->st_info) == STT_FUNC; /* the same in ELF64 */
}

static GCallback
LookUpHandler(const BindingList *list, const gchar *handlerName)
{
    GCallback handler = (GCallback) dlsym(RTLD_DEFAULT, handlerName);

    if (!handler) {
        PrintLine("Couldn't find %s in main module; checking child", handlerName);
        handler = (GCallback) dlsym(list->module, handlerName);
        if (!handler)
            PrintLine("Couldn't find %s in child module; giving up", handlerName);
    }
    return handler;
}

/* Called by the toolkit for each binding of the layout: finds its handler
 * and keeps the binding for ConnectBinding, or notes why it cannot work. */
static void
RecordBinding(GtkBuilder *, GObject *object, const gchar *signalName,
              const gchar *handlerName, GObject *connectObject,
              GConnectFlags flags, gpointer userData)
{
    BindingList *list = (BindingList *) userData;
    const LayoutHandler *export_;
    GCallback handler;
    Binding binding;

    if (list->error)
        return;
    /* The library's own names are its own handlers, even where another
     * copy of the library comes first in the process's lookup order. */
    export_ = FindExportNamed(list, handlerName);
    handler = export_ ? (GCallback) export_->address : LookUpHandler(list, handlerName);
    if (!handler)
        return;
    export_ = FindExport(list, handler);
    if (!HandlerFitsSignal(export_, object, signalName)) {
        FailLayout(&list->error, "handler %s cannot be bound to signal \"%s\" of %s",
                   handlerName, signalName, G_OBJECT_TYPE_NAME(object));
        return;
    }
    if (!export_ && !IsFunction(handler)) {
        FailLayout(&list->error, "handler %s is not a function", handlerName);
        return;
    }
    binding.object = object;
    binding.signalName = g_strdup(signalName);
    binding.handler = handler;
    binding.connectObject = connectObject;
    binding.flags = flags;
    binding.ours = export_ != NULL;
    g_array_append_val(list->bindings, binding);
}

/* As the toolkit's own connector does it: a binding's flags go with it,
 * and one without a connect object gets the builder as its user data (as
 * its first argument when swapped).  The library's own handlers take their
 * arguments in signal order, never swapped. */
static void
ConnectBinding(const Binding *binding)
{
    GConnectFlags flags = binding->flags;
    guint id;

    if (binding->ours)
        flags = (GConnectFlags) (flags & ~G_CONNECT_SWAPPED);
    /* g_signal_connect_object makes its closure before it looks at the
     * signal, and leaks it for a signal that the object does not have;
     * g_signal_connect_data gives the same warning and makes none. */
    if (binding->connectObject && FindSignal(binding->object, binding->signalName, &id))
        g_signal_connect_object(binding->object, binding->signalName, binding->handler,
                                binding->connectObject, flags);
    else
        g_signal_connect_data(binding->object, binding->signalName, binding->handler,
                              currentDialog.builder, NULL, flags);
}

gboolean
ConnectLayoutSignals(const LayoutHandler *exports, size_t count, void *module)
{
    BindingList list = { exports, count, module, g_array_new(FALSE, FALSE, sizeof(Binding)),
                         NULL };

    gtk_builder_connect_signals_full(currentDialog.builder, RecordBinding, &list);
    for (guint i = 0; i < list.bindings->len; i++) {
        Binding *binding = &g_array_index(list.bindings, Binding, i);
        if (!list.error)
            ConnectBinding(binding);
        g_free(binding->signalName);
    }
    g_array_free(list.bindings, TRUE);
    if (!list.error)
        return TRUE;
    PrintLayoutError(list.error);
    return FALSE;
}

/* ------------------------------------------------------------------------
 * Objects, and the release
 * ------------------------------------------------------------------------ */

GtkWidget *
LayoutWidget(const char *id, GType type)
{
    return GTK_WIDGET(LayoutObject(id, type));
}

GtkWindow *
DialogWindow(void)
{
    return GTK_WINDOW(gtk_builder_get_object(currentDialog.builder, WINDOW_ID));
}

/* After OK, after Cancel and after a layout that could not make a dialog,
 * nothing that the layout made is left behind. */
void
ReleaseBuilder(void)
{
    GSList *objects = gtk_builder_get_objects(currentDialog.builder);

    for (GSList *l = objects; l; l = l->next)
        if (GTK_IS_WINDOW(l->data))
            gtk_widget_destroy(GTK_WIDGET(l->data));
    g_slist_free(objects);
    g_object_unref(currentDialog.builder);
    currentDialog.builder = NULL;
}
