#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <sstream>

#ifndef SELECTOR_LIBRARY
#error "SELECTOR_LIBRARY must name the library under test"
#endif

// ---- Parent side ----------------------------------------------------------

std::string Transcript::Fact(const std::string &key) const
{
    auto it = facts.find(key);
    return it == facts.end() ? "<no fact " + key + ">" : it->second;
}

Lines Transcript::CallsOf(const std::string &name) const
{
    Lines found;
    for (const std::string &call : calls) {
        std::string first = call.substr(0, call.find(' '));
        if (first == name)
            found.push_back(call.size() > name.size() ? call.substr(name.size() + 1) : "");
    }
    return found;
}

static std::string ReadAll(FILE *file)
{
    std::string text;
    char chunk[65536];
    size_t n;

    rewind(file);
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    return text;
}

static void ParseTranscript(const std::string &text, Transcript *run)
{
    std::istringstream in(text);
    std::string line;

    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '@') {
            run->calls.push_back(line.substr(1));
        } else if (!line.empty() && line[0] == '#') {
            size_t eq = line.find('=');
            run->facts[line.substr(1, eq - 1)] =
                eq == std::string::npos ? "" : line.substr(eq + 1);
        } else {
            run->output.push_back(line);
        }
    }
}

Transcript RunChild(const std::function<void()> &child, int seconds)
{
    Transcript run;
    FILE *out = tmpfile(), *err = tmpfile();

    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        child();
        exit(0);
    }

    // A wedged child must not hang the suite; this bounds it, it does not
    // measure it.
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited == seconds * 100) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    ParseTranscript(ReadAll(out), &run);
    run.errors = ReadAll(err);
    fclose(out);
    fclose(err);
    // Whatever a case checks, a memory error or undefined behaviour that a
    // sanitizer saw in the child fails it.
    if (run.errors.find("Sanitizer:") != std::string::npos ||
        run.errors.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from the child:\n" << run.errors;
    return run;
}

const Lines &PreloadedTypeLines()
{
    static const Lines lines = {
        "Preloaded type GtkListStore",   "Preloaded type GtkWindow",
        "Preloaded type GtkVBox",        "Preloaded type GtkImage",
        "Preloaded type GtkNotebook",    "Preloaded type GtkHBox",
        "Preloaded type GtkFrame",       "Preloaded type GtkAlignment",
        "Preloaded type GtkTreeView",    "Preloaded type GtkLabel",
        "Preloaded type GtkCheckButton", "Preloaded type GtkScrolledWindow",
    };
    return lines;
}

// ---- Child side: the stand-in host -------------------------------------------

Host host;

static VelquinResolutionList resolutionList;
static std::vector<VelquinString> qualityEntries;
static VelquinStringList qualityList;

static void InstallExposeHook();

static void CopyText(char *buffer, const std::string &text)
{
    snprintf(buffer, VELQUIN_AXIS_TEXT_SIZE, "%s", text.c_str());
}

static void HostGetAxisDescription(int32_t index, char *name, char *primary,
                                   char *secondary)
{
    printf("@GetAxisDescription %d\n", index);
    InstallExposeHook();  // the toolkit runs by now, the window is not shown yet
    if (host.describeAxis) {
        host.describeAxis(index, name, primary, secondary);
    } else if (index >= 0 && (size_t) index < host.axes.size()) {
        CopyText(name, host.axes[index].name);
        CopyText(primary, host.axes[index].primary);
        CopyText(secondary, host.axes[index].secondary);
    } else {
        name[0] = '\0';
    }
}

static VelquinBool HostConfigureAxis(int32_t index, VelquinBool secondary)
{
    printf("@ConfigureAxis %d %d\n", index, secondary);
    return host.configureAxis ? host.configureAxis(index, secondary) : 0;
}

static const VelquinResolutionList *HostGetResolutions()
{
    printf("@GetResolutions\n");
    resolutionList.begin = host.resolutions.data();
    resolutionList.end = host.resolutions.data() + host.resolutions.size();
    return &resolutionList;
}

static void HostGetSelectedResolution(int32_t *width, int32_t *height,
                                      VelquinBool *windowed)
{
    printf("@GetSelectedResolution\n");
    if (host.selectedResolution)
        return host.selectedResolution(width, height, windowed);
    *width = host.currentWidth;
    *height = host.currentHeight;
    *windowed = host.windowed;
}

static void HostSetSelectedResolution(int32_t width, int32_t height,
                                      VelquinBool windowed)
{
    // Records whether the dialog was still on screen, as the host sees it.
    GtkWidget *window = Widget("screenSelectorWindow");
    printf("@SetSelectedResolution %d %d %d\n", width, height, windowed);
    Fact("visibleAtSetResolution",
         window && gtk_widget_get_visible(window) ? "yes" : "no");
}

static const VelquinStringList *HostGetQualityLevels()
{
    printf("@GetQualityLevels\n");
    qualityEntries.clear();
    for (const std::string &name : host.qualityNames)
        qualityEntries.push_back(VelquinString{ name.c_str() });
    qualityList.begin = qualityEntries.data();
    qualityList.end = qualityEntries.data() + qualityEntries.size();
    return &qualityList;
}

static int32_t HostGetSelectedQualityLevel()
{
    printf("@GetSelectedQualityLevel\n");
    return host.currentQuality;
}

static void HostSetSelectedQualityLevel(int32_t level)
{
    GtkWidget *window = Widget("screenSelectorWindow");
    printf("@SetSelectedQualityLevel %d\n", level);
    Fact("visibleAtSetQuality",
         window && gtk_widget_get_visible(window) ? "yes" : "no");
}

template <typename T> static T Symbol(void *handle, const char *name)
{
    void *address = dlsym(handle, name);
    if (!address) {
        printf("#error=missing symbol %s\n", name);
        exit(2);
    }
    return reinterpret_cast<T>(address);
}

Library OpenLibrary(int flags)
{
    Library lib;

    lib.handle = dlopen(SELECTOR_LIBRARY, flags);
    if (!lib.handle) {
        printf("#error=%s\n", dlerror());
        exit(2);
    }
    lib.ui = Symbol<const char **>(lib.handle, "ScreenSelectorUI");
    lib.setup = Symbol<decltype(lib.setup)>(lib.handle, "SetupVelquinCallbacks");
    lib.load = Symbol<decltype(lib.load)>(lib.handle, "LoadScreenSelectorWindow");
    return lib;
}

void RegisterHost(const Library &lib)
{
    lib.setup(HostGetAxisDescription, HostConfigureAxis, HostGetResolutions,
              HostGetSelectedResolution, HostSetSelectedResolution,
              HostGetQualityLevels, HostGetSelectedQualityLevel,
              HostSetSelectedQualityLevel);
}

bool OpenDialog(const Library &lib, const std::string &title,
                const std::string &icon, const std::string &banner, void *module)
{
    VelquinString titleText{ title.c_str() }, iconText{ icon.c_str() },
        bannerText{ banner.c_str() };

    fflush(stdout);
    bool result = lib.load(module ? module : lib.handle, &titleText, &iconText,
                           &bannerText);
    printf("@Result %d\n", result ? 1 : 0);
    fflush(stdout);
    return result;
}

// ---- Child side: the script ---------------------------------------------------

static std::vector<Step> scriptSteps;
static size_t scriptNext;
static gint64 scriptDeadline;

static gboolean ScriptTick(gpointer)
{
    if (g_get_monotonic_time() > scriptDeadline) {
        printf("#timeout=step %zu\n", scriptNext);
        fflush(stdout);
        exit(3);
    }
    while (scriptNext < scriptSteps.size() && scriptSteps[scriptNext]())
        scriptNext++;
    return scriptNext < scriptSteps.size();
}

void RunScript(std::vector<Step> steps, int seconds)
{
    scriptSteps = std::move(steps);
    scriptNext = 0;
    scriptDeadline = g_get_monotonic_time() + (gint64) seconds * G_USEC_PER_SEC;
    g_timeout_add(10, ScriptTick, nullptr);
}

Step Do(std::function<void()> action)
{
    return [action] {
        action();
        return true;
    };
}

void Fact(const std::string &key, const std::string &value)
{
    printf("#%s=%s\n", key.c_str(), value.c_str());
}

// ---- Child side: looking at the dialog ----------------------------------------

GtkTreeView *View(const char *id)
{
    GtkWidget *widget = Widget(id);
    return widget ? GTK_TREE_VIEW(widget) : nullptr;
}

// The dialog's window once it has been drawn; cleared when it goes.
static GtkWidget *exposedDialog;
static unsigned long dialogXid;

static void ForgetDialog(GtkWidget *, gpointer)
{
    exposedDialog = nullptr;
}

static gboolean NoteExpose(GSignalInvocationHint *, guint, const GValue *params,
                           gpointer)
{
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&params[0]));
    GtkWidget *toplevel = gtk_widget_get_toplevel(widget);
    const char *name = BuildableName(toplevel);

    if (toplevel != exposedDialog && name && strcmp(name, "screenSelectorWindow") == 0) {
        exposedDialog = toplevel;
        g_signal_connect(toplevel, "destroy", G_CALLBACK(ForgetDialog), nullptr);
    }
    return TRUE;
}

static void InstallExposeHook()
{
    static bool installed;

    if (installed)
        return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("expose-event", GTK_TYPE_WIDGET), 0,
                               NoteExpose, nullptr, nullptr);
}

Step WaitForDialog()
{
    return [] {
        GtkWidget *window = Widget("screenSelectorWindow");
        if (!window || window != exposedDialog || !gtk_widget_get_mapped(window))
            return false;
        dialogXid = GDK_WINDOW_XID(window->window);
        return true;
    };
}

unsigned long DialogXid()
{
    return dialogXid;
}

bool XWindowExists(unsigned long xid)
{
    // The toolkit's own connection: its requests are processed in order, so
    // this sees every request the dialog made.
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    bool found = false;

    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                   &count)) {
        for (unsigned int i = 0; i < count; i++)
            found = found || children[i] == xid;
        XFree(children);
    }
    return found;
}

std::string RowTexts(GtkTreeView *view, int column)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeIter row;
    std::string texts;
    bool first = true;

    if (!model)
        return "<no model>";
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row), first = false) {
        gchar *text = nullptr;
        gtk_tree_model_get(model, &row, column, &text, -1);
        if (!first)
            texts += "|";
        texts += text ? text : "<null>";
        g_free(text);
    }
    return texts;
}

std::string SelectedRows(GtkTreeView *view)
{
    GList *rows =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), nullptr);
    std::string text;

    for (GList *l = rows; l; l = l->next) {
        if (!text.empty())
            text += ",";
        text += std::to_string(gtk_tree_path_get_indices((GtkTreePath *) l->data)[0]);
        gtk_tree_path_free((GtkTreePath *) l->data);
    }
    g_list_free(rows);
    return text;
}

int RowCount(GtkTreeView *view)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    return model ? gtk_tree_model_iter_n_children(model, nullptr) : -1;
}

int CursorRow(GtkTreeView *view)
{
    GtkTreePath *path = nullptr;
    int row = -1;

    gtk_tree_view_get_cursor(view, &path, nullptr);
    if (path) {
        row = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    return row;
}

bool RowVisible(GtkTreeView *view, int row)
{
    GdkRectangle visible, cell;
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

    gtk_tree_view_get_visible_rect(view, &visible);
    gtk_tree_view_get_background_area(view, path, nullptr, &cell);
    gtk_tree_path_free(path);
    // Background areas are in bin-window coordinates; the visible rect is
    // in tree coordinates.
    int treeX, treeY;
    gtk_tree_view_convert_bin_window_to_tree_coords(view, cell.x, cell.y, &treeX, &treeY);
    return cell.height > 0 && treeY >= visible.y &&
           treeY + cell.height <= visible.y + visible.height;
}

static GtkTreeViewColumn *ColumnAt(GtkTreeView *view, int column)
{
    return column < 0 ? nullptr : gtk_tree_view_get_column(view, column);
}

void SetCursor(GtkTreeView *view, int row, int column)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(view, path, ColumnAt(view, column), FALSE);
    gtk_tree_path_free(path);
}

void Click(const char *buttonId)
{
    gtk_button_clicked(GTK_BUTTON(Widget(buttonId)));
}

// ---- Child side: real X input ---------------------------------------------------

void Xdotool(const std::string &args)
{
    std::string command = "xdotool " + args;
    gint status = 0;
    GError *error = nullptr;

    if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error)) {
        Fact("error", std::string("xdotool: ") + error->message);
        g_error_free(error);
    } else if (status != 0) {
        Fact("error", "xdotool failed: " + command);
    }
}

void RealClick(int x, int y, int count)
{
    // No --sync: it waits for the pointer to move, which takes seconds when
    // it is there already; the server handles the move before the clicks.
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
            " click --repeat " + std::to_string(count) + " --delay 80 1");
}

void RealClickWidget(GtkWidget *widget)
{
    int x, y;
    WidgetCentre(widget, &x, &y);
    RealClick(x, y);
}

void WidgetCentre(GtkWidget *widget, int *x, int *y)
{
    int originX = 0, originY = 0;

    gdk_window_get_origin(widget->window, &originX, &originY);
    if (gtk_widget_get_has_window(widget)) {
        *x = originX + widget->allocation.width / 2;
        *y = originY + widget->allocation.height / 2;
    } else {
        *x = originX + widget->allocation.x + widget->allocation.width / 2;
        *y = originY + widget->allocation.y + widget->allocation.height / 2;
    }
}

void CellCentre(GtkTreeView *view, int row, int column, int *x, int *y)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle cell;
    int originX = 0, originY = 0;

    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, column < 0 ? 0 : column),
                                &cell);
    gtk_tree_path_free(path);
    gdk_window_get_origin(gtk_tree_view_get_bin_window(view), &originX, &originY);
    *x = originX + cell.x + cell.width / 2;
    *y = originY + cell.y + cell.height / 2;
}

void SendDeleteWindow()
{
    SendDeleteWindow(dialogXid);
}

void SendDeleteWindow(unsigned long xid)
{
    // A separate connection, as a window manager has.
    Display *display = XOpenDisplay(nullptr);
    XEvent event = {};

    if (!display) {
        Fact("error", "no second connection to the X server");
        return;
    }
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, xid, False, NoEventMask, &event);
    XCloseDisplay(display);
}

std::string WritePicture(int width, int height)
{
    char path[] = "/tmp/selector-picture-XXXXXX";
    int fd = mkstemp(path);
    close(fd);

    GdkPixbuf *picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x3060a0ff);
    gdk_pixbuf_save(picture, path, "png", nullptr, nullptr);
    g_object_unref(picture);
    return path;
}
