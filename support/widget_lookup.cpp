/*
 * Finds a widget by walking the trees of the toplevel windows depth first and comparing builder
 * ids. GTK's child callback returns nothing, so the wanted id and the result travel in one struct.
 */
#include "widget_lookup.h"

#include <string.h>

const char *BuildableName(GtkWidget *widget)
{
    return GTK_IS_BUILDABLE(widget) ? gtk_buildable_get_name(GTK_BUILDABLE(widget))
                                    : nullptr;
}

namespace {

struct Search {
    const char *id;
    GtkWidget *found;
};

// Internal children included, so that every widget of the layout is found.
void SearchWidget(GtkWidget *widget, gpointer data)
{
    Search *search = static_cast<Search *>(data);
    const char *name = BuildableName(widget);

    // gtk_container_forall cannot be stopped early; the widgets left over return here, which keeps
    // the first match.
    if (search->found)
        return;
    if (name && strcmp(name, search->id) == 0)
        search->found = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), SearchWidget, search);
}

}  // namespace

GtkWidget *Widget(const char *id)
{
    Search search{ id, nullptr };
    GList *toplevels = gtk_window_list_toplevels();

    for (GList *l = toplevels; l && !search.found; l = l->next)
        SearchWidget(GTK_WIDGET(l->data), &search);
    g_list_free(toplevels);
    return search.found;
}
