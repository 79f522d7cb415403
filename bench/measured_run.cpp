// One measured opening of the dialog, or of a baseline that shows the same
// kind of window without the library.  The bench driver starts it, passes
// the moment it started the process in SELECTOR_BENCH_START_NS, and reads
// one line of figures from standard output ("frame_ms=... input_ms=...").
//
//   measured-run library [SIZES]  the library, driven as a host drives it
//   measured-run toolkit [SIZES]  the same layout text and rows, shown by
//                                 direct toolkit code
//   measured-run bare             an empty window of the layout's default size
//   measured-run pictures DIR     writes the banner and icon that the runs show
//
// SIZES: --axes N --resolutions N --qualities N --banner PATH --icon PATH
// --dialogs N --library PATH (another build of the library, such as the
// previous release, in place of this tree's).  The typical host (12
// resolutions, 5 quality levels, 20 axes) is the default.  One dialog:
// after its first frame the library and toolkit runs switch to the "Input"
// tab and time it to its own first frame, then press OK.  --dialogs N opens N dialogs one after the other in
// the one process, each timed from its own start to its first frame and to
// ready, with no switch of tabs; the first from process start.
//
// Under callgrind the run collects from the start of each dialog's set-up
// (the entry point, or for (b) the toolkit's start-up and then the
// builder's creation) and dumps its counts at the first frame, when the
// dialog settles, and (one dialog) when the "Input" tab settles.
#include "ScreenSelector.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include "ScreenSelectorLayout.h"  // the layout text, for the toolkit baseline
#include "widget_lookup.h"

namespace {

// ---- The host's data ---------------------------------------------------------

struct Sizes {
    int axes = 20, resolutions = 12, qualities = 5, dialogs = 1;
    std::string banner, icon, library = SELECTOR_LIBRARY;
};

std::vector<VelquinResolution> resolutionEntries;
VelquinResolutionList resolutionList;
VelquinResolution currentResolution;
std::vector<std::string> qualityNames;
std::vector<VelquinString> qualityEntries;
VelquinStringList qualityList;
int32_t currentQuality;
int axisCount;

// A real-looking list for the typical host; distinct generated entries for
// the large ones, with the current entry three quarters down so that the
// list has to scroll to it.
void MakeResolutions(int count)
{
    static const VelquinResolution typical[] = {
        { 640, 480 },   { 800, 600 },   { 1024, 768 },  { 1152, 864 },
        { 1280, 720 },  { 1280, 800 },  { 1280, 1024 }, { 1366, 768 },
        { 1440, 900 },  { 1600, 900 },  { 1680, 1050 }, { 1920, 1080 },
    };

    if (count == (int) G_N_ELEMENTS(typical)) {
        resolutionEntries.assign(typical, typical + count);
        currentResolution = typical[4];
    } else {
        for (int i = 0; i < count; i++)
            resolutionEntries.push_back({ 640 + i % 1000, 480 + i / 1000 });
        if (count > 0)
            currentResolution = resolutionEntries[count * 3 / 4];
    }
    resolutionList.begin = resolutionEntries.data();
    resolutionList.end = resolutionEntries.data() + resolutionEntries.size();
}

void MakeQualities(int count)
{
    static const char *const typical[] = { "Low", "Medium", "High", "Very High", "Ultra" };

    for (int i = 0; i < count; i++)
        qualityNames.push_back(count == 5 ? typical[i] : "Level " + std::to_string(i));
    for (const std::string &name : qualityNames)
        qualityEntries.push_back(VelquinString{ name.c_str() });
    qualityList.begin = qualityEntries.data();
    qualityList.end = qualityEntries.data() + qualityEntries.size();
    currentQuality = count == 5 ? 2 : count * 3 / 4;
}

void DescribeAxis(int32_t index, char *name, char *primary, char *secondary)
{
    if (index >= axisCount) {
        name[0] = '\0';
        return;
    }
    snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Axis %d", index);
    snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "key %c", 'a' + index % 26);
    snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "joystick button %d", index % 20);
}

void FormatResolution(const VelquinResolution &entry, char *text, size_t size)
{
    snprintf(text, size, "%d x %d", entry.width, entry.height);
}

// ---- Host callbacks ------------------------------------------------------------

void WatchExposes();

void HostGetAxisDescription(int32_t index, char *name, char *primary, char *secondary)
{
    // The first call comes once the toolkit runs and before the window is
    // shown: the moment to start watching for its first frame.
    if (index == 0)
        WatchExposes();
    DescribeAxis(index, name, primary, secondary);
}

VelquinBool HostConfigureAxis(int32_t, VelquinBool)
{
    return 0;
}

const VelquinResolutionList *HostGetResolutions()
{
    return &resolutionList;
}

void HostGetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *windowed)
{
    *width = currentResolution.width;
    *height = currentResolution.height;
    *windowed = 0;
}

void HostSetSelectedResolution(int32_t, int32_t, VelquinBool) {}

const VelquinStringList *HostGetQualityLevels()
{
    return &qualityList;
}

int32_t HostGetSelectedQualityLevel()
{
    return currentQuality;
}

void HostSetSelectedQualityLevel(int32_t) {}

// ---- Clock and first frames ------------------------------------------------------

gint64 NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (gint64) now.tv_sec * 1000000000 + now.tv_nsec;
}

gint64 startNs;  // when the driver started this process
gint64 dialogStartNs;  // when the current dialog's set-up began
double inputMs = -1, inputSettledMs = -1;
gint64 inputShownNs;
bool measureInputTab;

// Each dialog's first frame and ready, in ms from its start.
struct DialogFigures {
    double frameMs = -1, settledMs = -1;
};
std::vector<DialogFigures> dialogFigures;

// First the dialog's first frame, then the moment that its lists are all
// measured and the main loop has nothing left to do; then the same for the
// "Input" tab.
enum Phase { FIRST_FRAME, SETTLING, INPUT_FRAME, INPUT_SETTLING, FINISHED } phase = FIRST_FRAME;
bool drawnPending;

// The first from process start, each later one from its own start.
void StartDialog()
{
    dialogStartNs = dialogFigures.empty() ? startNs : NowNs();
    dialogFigures.emplace_back();
    phase = FIRST_FRAME;
    drawnPending = false;
    CALLGRIND_TOGGLE_COLLECT;
}

void Finish()
{
    GtkWidget *ok = Widget("playButton");

    phase = FINISHED;
    if (ok)
        gtk_button_clicked(GTK_BUTTON(ok));
    else
        gtk_main_quit();
}

// The moment that the X server has drawn what was asked of it so far.
gint64 DrawnNs()
{
    gdk_display_sync(gdk_display_get_default());
    return NowNs();
}

gboolean Settled(gpointer);

// Runs once the pass of exposes that drew a frame is over.
gboolean FrameDrawn(gpointer)
{
    gint64 now = DrawnNs();

    drawnPending = false;
    if (phase == FIRST_FRAME) {
        CALLGRIND_DUMP_STATS_AT("first frame");
        dialogFigures.back().frameMs = (now - dialogStartNs) / 1e6;
        phase = SETTLING;
    } else {
        inputMs = (now - inputShownNs) / 1e6;
        phase = INPUT_SETTLING;
    }
    // Below every priority that the toolkit uses, measuring rows included.
    g_idle_add_full(G_PRIORITY_LOW + 100, Settled, nullptr, nullptr);
    return FALSE;
}

gboolean Settled(gpointer)
{
    gint64 now = DrawnNs();

    if (phase == SETTLING) {
        CALLGRIND_DUMP_STATS_AT("settled");
        dialogFigures.back().settledMs = (now - dialogStartNs) / 1e6;
        if (!measureInputTab) {
            CALLGRIND_TOGGLE_COLLECT;
            Finish();
            return FALSE;
        }
        phase = INPUT_FRAME;
        inputShownNs = NowNs();
        gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("notebook1")), 1);
    } else {
        CALLGRIND_DUMP_STATS_AT("input tab settled");
        CALLGRIND_TOGGLE_COLLECT;
        inputSettledMs = (now - inputShownNs) / 1e6;
        Finish();
    }
    return FALSE;
}

gboolean NoteExpose(GSignalInvocationHint *, guint, const GValue *params, gpointer)
{
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&params[0]));
    const char *name = BuildableName(widget);
    bool wanted = phase == FIRST_FRAME ||
                  (phase == INPUT_FRAME && name && strcmp(name, "inputList") == 0);

    if (wanted && !drawnPending) {
        drawnPending = true;
        g_idle_add_full(G_PRIORITY_HIGH, FrameDrawn, nullptr, nullptr);
    }
    return TRUE;
}

// Once per process: a later dialog is watched by the same hook.
void WatchExposes()
{
    static bool watching;

    if (!watching)
        g_signal_add_emission_hook(g_signal_lookup("expose-event", GTK_TYPE_WIDGET), 0,
                                   NoteExpose, nullptr, nullptr);
    watching = true;
}

// "frame_ms=... ready_ms=... input_ms=... input_ready_ms=..." for the first
// dialog, then "frame_ms.2=... ready_ms.2=..." and so on for later ones.
void PrintFigures()
{
    for (size_t i = 0; i < dialogFigures.size(); i++) {
        std::string suffix = i == 0 ? "" : "." + std::to_string(i + 1);
        printf("%sframe_ms%s=%.3f ready_ms%s=%.3f", i == 0 ? "" : " ", suffix.c_str(),
               dialogFigures[i].frameMs, suffix.c_str(), dialogFigures[i].settledMs);
    }
    printf(" input_ms=%.3f input_ready_ms=%.3f\n", inputMs, inputSettledMs);
    fflush(stdout);
}

// ---- The three ways of showing a window ----------------------------------------------

int RunLibrary(const Sizes &sizes)
{
    void *library = dlopen(sizes.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto setup = reinterpret_cast<decltype(&SetupVelquinCallbacks)>(
        dlsym(library, "SetupVelquinCallbacks"));
    auto load = reinterpret_cast<decltype(&LoadScreenSelectorWindow)>(
        dlsym(library, "LoadScreenSelectorWindow"));
    VelquinString title{ "Benchmark Game" }, icon{ sizes.icon.c_str() },
        banner{ sizes.banner.c_str() };

    setup(HostGetAxisDescription, HostConfigureAxis, HostGetResolutions,
          HostGetSelectedResolution, HostSetSelectedResolution, HostGetQualityLevels,
          HostGetSelectedQualityLevel, HostSetSelectedQualityLevel);
    measureInputTab = sizes.dialogs == 1;
    VelquinBool ok = 1;
    for (int i = 0; i < sizes.dialogs && ok; i++) {
        StartDialog();
        ok = load(library, &title, &icon, &banner);
    }
    PrintFigures();
    return ok ? 0 : 1;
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
bool ShowToolkitDialog(const Sizes &sizes)
{
    GtkBuilder *builder = gtk_builder_new();
    if (!gtk_builder_add_from_string(builder, screenSelectorLayout, -1, nullptr))
        return false;
    WatchExposes();  // the widget classes exist now

    GtkWindow *window = GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
    gtk_window_set_title(window, "Benchmark Game");
    gtk_window_set_icon_from_file(window, sizes.icon.c_str(), nullptr);
    if (GdkPixbuf *banner = gdk_pixbuf_new_from_file_at_scale(sizes.banner.c_str(), LAYOUT_DEFAULT_WIDTH, -1,
                                                              TRUE, nullptr)) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(gtk_builder_get_object(builder, "bannerImage")),
                                  banner);
        g_object_unref(banner);
    }
    g_signal_connect(gtk_builder_get_object(builder, "playButton"), "clicked",
                     G_CALLBACK(gtk_main_quit), nullptr);

    AppendColumns(builder, "inputList", { "Control", "Primary", "Secondary" });
    GtkListStore *store = GTK_LIST_STORE(gtk_builder_get_object(builder, "inputListStore"));
    for (int i = 0; i < sizes.axes; i++) {
        char name[64], primary[64], secondary[64];
        GtkTreeIter row;
        DescribeAxis(i, name, primary, secondary);
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, name, 1, primary, 2, secondary, -1);
    }

    GtkTreeView *view = AppendColumns(builder, "resolutionList", { "resolution" });
    store = GTK_LIST_STORE(gtk_builder_get_object(builder, "resolutionListStore"));
    for (const VelquinResolution &entry : resolutionEntries) {
        char text[64];
        GtkTreeIter row;
        FormatResolution(entry, text, sizeof text);
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, text, -1);
        if (entry.width == currentResolution.width && entry.height == currentResolution.height)
            Highlight(view, store, &row);
    }

    view = AppendColumns(builder, "qualityList", { "quality" });
    store = GTK_LIST_STORE(gtk_builder_get_object(builder, "qualityListStore"));
    for (size_t i = 0; i < qualityNames.size(); i++) {
        GtkTreeIter row;
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, 0, qualityNames[i].c_str(), -1);
        if ((int32_t) i == currentQuality)
            Highlight(view, store, &row);
    }

    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_main();
    gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(builder);
    return true;
}

int RunToolkit(const Sizes &sizes)
{
    int argc = 0;
    char **argv = nullptr;
    bool ok = true;

    measureInputTab = sizes.dialogs == 1;
    for (int i = 0; i < sizes.dialogs && ok; i++) {
        StartDialog();
        if (i == 0) {
            gtk_set_locale();
            if (!gtk_init_check(&argc, &argv))
                return 1;
        }
        ok = ShowToolkitDialog(sizes);
    }
    PrintFigures();
    return ok ? 0 : 1;
}

int RunBare()
{
    int argc = 0;
    char **argv = nullptr;

    StartDialog();
    gtk_set_locale();
    if (!gtk_init_check(&argc, &argv))
        return 1;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    WatchExposes();
    gtk_window_set_default_size(GTK_WINDOW(window), LAYOUT_DEFAULT_WIDTH, LAYOUT_DEFAULT_HEIGHT);
    gtk_widget_show_all(window);
    gtk_main();
    PrintFigures();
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

bool ParseSizes(int argc, char **argv, Sizes *sizes)
{
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--axes")
            sizes->axes = atoi(value.c_str());
        else if (option == "--resolutions")
            sizes->resolutions = atoi(value.c_str());
        else if (option == "--qualities")
            sizes->qualities = atoi(value.c_str());
        else if (option == "--banner")
            sizes->banner = value;
        else if (option == "--icon")
            sizes->icon = value;
        else if (option == "--dialogs")
            sizes->dialogs = std::max(1, atoi(value.c_str()));
        else if (option == "--library")
            sizes->library = value;
        else
            return false;
    }
    return argc % 2 == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *start = getenv("SELECTOR_BENCH_START_NS");
    std::string mode = argc > 1 ? argv[1] : "";
    Sizes sizes;

    startNs = start ? g_ascii_strtoll(start, nullptr, 10) : NowNs();
    if (mode == "pictures" && argc == 3)
        return WritePictures(argv[2]);
    if (!ParseSizes(argc, argv, &sizes)) {
        fprintf(stderr, "usage: %s library|toolkit|bare [--axes N] [--resolutions N] "
                        "[--qualities N] [--banner PATH] [--icon PATH] [--dialogs N] "
                        "[--library PATH] | "
                        "pictures DIR\n",
                argv[0]);
        return 2;
    }
    axisCount = sizes.axes;
    MakeResolutions(sizes.resolutions);
    MakeQualities(sizes.qualities);
    if (mode == "library")
        return RunLibrary(sizes);
    if (mode == "toolkit")
        return RunToolkit(sizes);
    if (mode == "bare")
        return RunBare();
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
