/*
 * ScreenSelectorBuilder.cpp: the layout text.  It is parsed into the
 * builder, checked for the objects that the code relies on, and its signal
 * bindings are connected to their handlers by symbol lookup.
 */
#include "ScreenSelectorPrivate.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* The plain dlsym of older C libraries, so that the library loads where
 * the C library is older than the one it was built on. */
#if defined(__i386__)
__asm__(".symver dlsym,dlsym@GLIBC_2.0");
#elif defined(__x86_64__)
__asm__(".symver dlsym,dlsym@GLIBC_2.2.5");
#endif

/* The objects that the code fetches by id, with the class it uses them as.
 * A layout text that parses but lacks one of them cannot make a dialog. */
static const struct {
    const char *id;
    GType (*type)(void);
} requiredObjects[] = {
    { "screenSelectorWindow", gtk_window_get_type },
    { "bannerImage", gtk_image_get_type },
    { "inputList", gtk_tree_view_get_type },
    { "inputListStore", gtk_list_store_get_type },
    { "resolutionList", gtk_tree_view_get_type },
    { "resolutionListStore", gtk_list_store_get_type },
    { "windowedCheckbutton", gtk_check_button_get_type },
    { "qualityList", gtk_tree_view_get_type },
    { "qualityListStore", gtk_list_store_get_type },
};

/* Drops the builder of a layout that could not make a dialog, together with
 * any window that it had already made, so that nothing is left behind. */
void
ReleaseBuilder(void)
{
    GSList *objects = gtk_builder_get_objects(builder);

    for (GSList *l = objects; l; l = l->next)
        if (GTK_IS_WINDOW(l->data))
            gtk_widget_destroy(GTK_WIDGET(l->data));
    g_slist_free(objects);
    g_object_unref(builder);
    builder = NULL;
}

/* A truncated text parses without error but lacks objects; treat that as
 * a parse failure too. */
static gboolean
CheckRequiredObjects(GError **error)
{
    for (size_t i = 0; i < G_N_ELEMENTS(requiredObjects); i++) {
        GObject *object = gtk_builder_get_object(builder, requiredObjects[i].id);
        GType type = requiredObjects[i].type();

        if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, type)) {
            g_set_error(error, GTK_BUILDER_ERROR, GTK_BUILDER_ERROR_INVALID_VALUE,
                        "no object \"%s\" of class %s", requiredObjects[i].id,
                        g_type_name(type));
            return FALSE;
        }
    }
    return TRUE;
}

gboolean
LoadLayout(void)
{
    const char *text = ScreenSelectorUI;
    GError *error = NULL;

    if (!text)
        g_set_error(&error, GTK_BUILDER_ERROR, GTK_BUILDER_ERROR_INVALID_VALUE,
                    "no layout text");
    else if (gtk_builder_add_from_string(builder, text, strlen(text), &error))
        CheckRequiredObjects(&error);

    if (!error)
        return TRUE;
    printf("Error loading ui description: %s\n", error->message);
    g_error_free(error);
    ReleaseBuilder();
    return FALSE;
}

static void
ConnectSignals(GtkBuilder *, GObject *object, const gchar *signalName,
               const gchar *handlerName, GObject *connectObject,
               GConnectFlags flags, gpointer userData)
{
    GCallback handler = (GCallback) dlsym(RTLD_DEFAULT, handlerName);

    if (!handler) {
        printf("Couldn't find %s in main module; checking child\n", handlerName);
        handler = (GCallback) dlsym(module, handlerName);
        if (!handler) {
            printf("Couldn't find %s in child module; giving up\n", handlerName);
            return;
        }
    }
    if (connectObject)
        g_signal_connect_object(object, signalName, handler, connectObject, flags);
    else
        g_signal_connect_data(object, signalName, handler, userData, NULL,
                              (GConnectFlags) 0);
}


/* Every binding names no connect object in the built-in layout, so each
 * handler receives the builder as its user data. */
void
ConnectLayoutSignals(void)
{
    gtk_builder_connect_signals_full(builder, ConnectSignals, builder);
}
