// One measured opening of the dialog, or of a baseline that shows the same
// kind of window without the library, by a host that links the toolkit.
// The bench driver starts it, passes the moment it started the process in
// SELECTOR_BENCH_START_NS, and reads one line of figures from standard
// output ("frame_ms=... input_ms=...", frame_watch.h).
//
//   measured-run library [OPTIONS]  the library, driven as a host drives it
//   measured-run toolkit [OPTIONS]  the same layout text and rows, shown by
//                                   direct toolkit code
//   measured-run bare               an empty window of the layout's default size
//   measured-run pictures DIR       writes the banner and icon that the runs show
//
// OPTIONS (bench_host.h): the list sizes, the pictures, --dialogs N and
// --library PATH (another build of the library, such as the previous
// release, in place of this tree's); the typical host (12 resolutions, 5
// quality levels, 20 axes) by default.  One dialog: after its first frame
// the library and toolkit runs switch to the "Input" tab and time it to
// its own first frame, then press OK.  --dialogs N opens N dialogs one
// after the other in the one process, each timed from its own start to its
// first frame and to ready, with no switch of tabs; the first from process
// start.
//
// Under callgrind the run collects from the start of each dialog's set-up
// (the entry point, or for (b) the toolkit's start-up and then the
// builder's creation); frame_watch.cpp says where it dumps.
#include <stdio.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "ScreenSelectorLayout.h"  // the layout text, for the toolkit baseline
#include "ScreenSelectorLayoutIds.h"
#include "bench_host.h"
#include "frame_watch.h"

namespace {

// ---- The three ways of showing a window ----------------------------------------------

bool measureInputTab;

void StartLibraryDialog()
{
    WatchDialogStart(measureInputTab);
}

int RunLibrary(const HostOptions &options)
{
    OpenFigures open;

    measureInputTab = options.dialogs == 1;
    hostToolkitStarted = WatchExposes;
    hostDialogStarting = StartLibraryDialog;
    int status = OpenHostDialogs(&options, &open);
    if (status != 2)
        PrintWatchedFigures(open.toOpenMs, open.openMs);
    return status;
}

GtkTreeView *AppendColumns(GtkBuilder *builder, const char *id,
                           const std::vector<const char *> &titles)
{
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, id));

    for (size_t i = 0; i < titles.size(); i++)
        gtk_tree_view_append_column(view, gtk_tree_view_column_new_with_attributes(
                                              titles[i], gtk_cell_renderer_text_new(),
                                              "text", (int) i, NULL));
    return view;
}

void Highlight(GtkTreeView *view, GtkListStore *store, GtkTreeIter *row)
{
    GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), row);

    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), row);
    gtk_tree_view_scroll_to_cell(view, path, gtk_tree_view_get_column(view, 0), FALSE, 0, 0);
    gtk_tree_path_free(path);
}

// What the dialog shows, written the plain way against the toolkit; the
// toolkit starts with the first dialog.
bool ShowToolkitDialog(const HostOptions &options)
{
    GtkBuilder *builder = gtk_builder_new();
    if (!gtk_builder_add_from_string(builder, screenSelectorLayout, -1, nullptr))
        return false;
    WatchExposes();  // the widget classes exist now

    GtkWindow *window = GTK_WINDOW(gtk_builder_get_object(builder, WINDOW_ID));
    gtk_window_set_title(window, "Benchmark Game");
    gtk_window_set_icon_from_file(window, options.icon, nullptr);
    if (GdkPixbuf *banner = gdk_pixbuf_new_from_file_at_scale(options.banner, LAYOUT_DEFAULT_WIDTH, -1,
                                                              TRUE, nullptr)) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(gtk_builder_get_object(builder, BANNER_ID)),
                                  banner);
        g_object_unref(banner);
    }
    g_signal_connect(gtk_builder_get_object(builder, OK_BUTTON_ID), "clicked",
                     G_CALLBACK(gtk_main_quit), nullptr);

    AppendColumns(builder, INPUT_LIST_ID, { "Control", "Primary", "Secondary" });
    GtkListStore *store = GTK_LIST_STORE(gtk_builder_get_object(builder, INPUT_STORE_ID));
    for (int i = 0; i < HostAxisCount(); i++) {
        char name[64], primary[64], secondary[64];
        GtkTreeIter row;
        DescribeAxis(i, name, primary, secondary);
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, name, 1, primary, 2, secondary, -1);
    }

    GtkTreeView *view = AppendColumns(builder, RESOLUTION_LIST_ID, { "resolution" });
    store = GTK_LIST_STORE(gtk_builder_get_object(builder, RESOLUTION_STORE_ID));
    const VelquinResolution current = HostCurrentResolution();
    for (const VelquinResolution *entry = HostResolutions()->begin; entry != HostResolutions()->end;
         entry++) {
        char text[64];
        GtkTreeIter row;
        FormatResolution(*entry, text, sizeof text);
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, text, -1);
        if (entry->width == current.width && entry->height == current.height)
            Highlight(view, store, &row);
    }

    view = AppendColumns(builder, QUALITY_LIST_ID, { "quality" });
    store = GTK_LIST_STORE(gtk_builder_get_object(builder, QUALITY_STORE_ID));
    const VelquinStringList *qualities = HostQualities();
    for (const VelquinString *name = qualities->begin; name != qualities->end; name++) {
        GtkTreeIter row;
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, name->chars, -1);
        if (name - qualities->begin == HostCurrentQuality())
            Highlight(view, store, &row);
    }

    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_main();
    gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(builder);
    return true;
}

int RunToolkit(const HostOptions &options)
{
    int argc = 0;
    char **argv = nullptr;
    bool ok = true;

    for (int i = 0; i < options.dialogs && ok; i++) {
        WatchDialogStart(options.dialogs == 1);
        if (i == 0) {
            gtk_set_locale();
            if (!gtk_init_check(&argc, &argv))
                return 1;
        }
        ok = ShowToolkitDialog(options);
    }
    PrintWatchedFigures(-1, -1);
    return ok ? 0 : 1;
}

int RunBare()
{
    int argc = 0;
    char **argv = nullptr;

    WatchDialogStart(FALSE);
    gtk_set_locale();
    if (!gtk_init_check(&argc, &argv))
        return 1;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    WatchExposes();
    gtk_window_set_default_size(GTK_WINDOW(window), LAYOUT_DEFAULT_WIDTH, LAYOUT_DEFAULT_HEIGHT);
    gtk_widget_show_all(window);
    gtk_main();
    PrintWatchedFigures(-1, -1);
    return 0;
}

int WritePictures(const std::string &directory)
{
    struct { const char *file; int width, height; guint32 colour; } pictures[] = {
        { "banner.png", 1152, 300, 0x3060a0ff },
        { "icon.png", 64, 64, 0xa06030ff },
    };

    for (const auto &p : pictures) {
        GdkPixbuf *picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p.width, p.height);
        gdk_pixbuf_fill(picture, p.colour);
        bool saved = gdk_pixbuf_save(picture, (directory + "/" + p.file).c_str(), "png",
                                     nullptr, nullptr);
        g_object_unref(picture);
        if (!saved)
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    HostOptions options;

    if (mode == "pictures" && argc == 3)
        return WritePictures(argv[2]);
    if (!ParseHostOptions(argc, argv, 2, &options)) {
        fprintf(stderr, "usage: %s library|toolkit|bare " HOST_OPTIONS_USAGE " | pictures DIR\n",
                argv[0]);
        return 2;
    }
    MakeHostLists(&options);
    if (mode == "library")
        return RunLibrary(options);
    if (mode == "toolkit")
        return RunToolkit(options);
    if (mode == "bare")
        return RunBare();
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
