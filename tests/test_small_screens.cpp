// The window on small screens: within the work area that a window manager
// names, with OK and Cancel on screen, on a 1024 x 600 X server that the
// test starts itself, also under real window managers with their frames
// and panels; and as the layout makes it where it fits.
#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

void SetRootProperty(Display *x, const char *name, const std::vector<long> &values)
{
    Atom atom = XInternAtom(x, name, False);
    if (values.empty())
        XDeleteProperty(x, DefaultRootWindow(x), atom);
    else
        XChangeProperty(x, DefaultRootWindow(x), atom, XA_CARDINAL, 32, PropModeReplace,
                        (const unsigned char *) values.data(), (int) values.size());
}

// "x,y,width,height" of a widget in root coordinates.
std::string RootRect(GtkWidget *widget)
{
    GdkRectangle area = WidgetArea(widget);
    return std::to_string(area.x) + "," + std::to_string(area.y) + "," +
           std::to_string(area.width) + "," + std::to_string(area.height);
}

// The typical host with 40 resolutions: a list that would take all the
// height it is given, its current one far down, out of view until the list
// is scrolled to it.
void UseHostWithLongResolutionList()
{
    UseTypicalHost();
    host.resolutions.clear();
    for (int i = 0; i < 40; i++)
        host.resolutions.push_back({ 640 + 16 * i, 480 + 9 * i });
    host.currentWidth = 640 + 16 * 30;
    host.currentHeight = 480 + 9 * 30;
}

bool Inside(const std::string &rect, const GdkRectangle &area)
{
    int x, y, w, h;
    if (sscanf(rect.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
        return false;
    return w > 0 && h > 0 && x >= area.x && y >= area.y && x + w <= area.x + area.width &&
           y + h <= area.y + area.height;
}

struct WorkAreaCase {
    const char *what;
    std::vector<long> workArea;  // _NET_WORKAREA, four values per desktop
    long desktop;                // _NET_CURRENT_DESKTOP, -1 for none
    GdkRectangle area;           // where the window must be
    int bannerHeight;            // of a 576-pixel-wide banner
    const char *font;            // gtk-font-name, or null for the default
};

const std::vector<WorkAreaCase> kWorkAreas = {
    { "no window manager: the whole screen", {}, -1, { 0, 0, 1024, 600 }, 150, nullptr },
    { "a panel at the top", { 0, 32, 1024, 568 }, 0, { 0, 32, 1024, 568 }, 150, nullptr },
    { "the current desktop's work area", { 0, 0, 1024, 600, 100, 0, 924, 420 }, 1,
      { 100, 0, 924, 420 }, 150, nullptr },
    { "a banner taller than the screen", {}, -1, { 0, 0, 1024, 600 }, 900, nullptr },
    { "a narrow work area", { 0, 0, 420, 600 }, 0, { 0, 0, 420, 600 }, 150, nullptr },
    { "a large font", {}, -1, { 0, 0, 1024, 600 }, 150, "Sans 16" },
    // What a window manager should not say is not taken at its word.
    { "a work area off the monitor", { 2000, 0, 500, 500 }, 0, { 0, 0, 1024, 600 }, 150, nullptr },
    { "a work area cut short", { 0, 32 }, 0, { 0, 0, 1024, 600 }, 150, nullptr },
    { "a desktop without a work area", { 0, 32, 1024, 568 }, 5, { 0, 32, 1024, 568 }, 150, nullptr },
};

// A private X server of 1024 x 600 for the cases of the table.
class TheWindow : public ::testing::TestWithParam<WorkAreaCase> {
protected:
    static void SetUpTestSuite()
    {
        display = StartXServer("1024x600x24", &server);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    }
    static void TearDownTestSuite() { StopXServer(server); }
    static pid_t server;
    static std::string display;
};
pid_t TheWindow::server = -1;
std::string TheWindow::display;

TEST_P(TheWindow, OpensWithinTheWorkAreaWithOkAndCancelOnScreen)
{
    ASSERT_FALSE(display.empty());
    const WorkAreaCase &c = GetParam();
    std::string banner = WritePicture(576, c.bannerHeight);
    Transcript run = RunChild([&] {
        setenv("DISPLAY", display.c_str(), 1);
        UseFont(c.font);
        // Left open: the last client to leave would reset the server,
        // and with it the root window's properties.
        Display *x = XOpenDisplay(display.c_str());
        SetRootProperty(x, "_NET_WORKAREA", c.workArea);
        SetRootProperty(x, "_NET_CURRENT_DESKTOP",
                        c.desktop < 0 ? std::vector<long>{} : std::vector<long>{ c.desktop });
        XSync(x, False);

        UseHostWithLongResolutionList();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowDialogThenOK(
            lib, 0,
            [] {
                Fact("window", RootRect(Widget(WINDOW_ID)));
                Fact("ok", RootRect(Widget(OK_BUTTON_ID)));
                Fact("cancel", RootRect(Widget(CANCEL_BUTTON_ID)));
                GtkAdjustment *scroll = gtk_scrolled_window_get_vadjustment(
                    GTK_SCROLLED_WINDOW(Widget("scrolledwindow1")));
                Fact("listScrolls", scroll->upper > scroll->page_size ? "yes" : "no");
                // Rows of the resolution list on screen: still a list.
                Fact("rowsShown", std::to_string((int) (scroll->page_size * 40 / scroll->upper)));
            },
            "Test Game", "", banner);
        XCloseDisplay(x);
    });
    unlink(banner.c_str());
    ASSERT_EQ(run.status, 0) << run.Fact("timeout") << run.errors;
    EXPECT_TRUE(Inside(run.Fact("window"), c.area)) << run.Fact("window");
    EXPECT_TRUE(Inside(run.Fact("ok"), c.area)) << run.Fact("ok");
    EXPECT_TRUE(Inside(run.Fact("cancel"), c.area)) << run.Fact("cancel");
    EXPECT_EQ(run.Fact("listScrolls"), "yes");
    EXPECT_GE(atoi(run.Fact("rowsShown").c_str()), 4) << run.Fact("rowsShown");
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, TheWindow, ::testing::ValuesIn(kWorkAreas),
                         [](const auto &row) { return CaseName(row.param.what); });

// ---- Under real window managers ---------------------------------------------

// A CARDINAL property of an X window, read on the toolkit's connection.
std::vector<long> Cardinals(Window window, const char *name)
{
    Display *x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<long> values;

    // A panel's window may go while it is read.
    gdk_error_trap_push();
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        format == 32)
        values.assign((long *) data, (long *) data + count);
    if (data)
        XFree(data);
    gdk_error_trap_pop();
    return values;
}

std::string Joined(const std::vector<long> &values)
{
    std::string text;
    for (long value : values)
        text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

// The dialog's window with its frame: left, right, top and bottom from
// _NET_FRAME_EXTENTS, and where it is now.
struct Framed {
    std::vector<long> frame;
    GdkRectangle window;
    bool operator==(const Framed &o) const
    {
        return frame == o.frame && window.x == o.window.x && window.y == o.window.y &&
               window.width == o.window.width && window.height == o.window.height;
    }
};

Framed DialogFramed()
{
    GtkWidget *window = Widget(WINDOW_ID);
    return { Cardinals(GDK_WINDOW_XID(window->window), "_NET_FRAME_EXTENTS"), WidgetArea(window) };
}

// A window manager may move or shrink the window after it is shown: a
// step that waits until it has its frame and the focus, and has stayed
// where it is, with its content laid out at its size, for a few ticks
// (enlightenment passes no click to a window before it has focused it).
Step WaitUntilFramed()
{
    auto last = std::make_shared<Framed>();
    auto same = std::make_shared<int>(0);
    return [last, same] {
        Framed now = DialogFramed();
        int width = 0, height = 0;
        gdk_window_get_geometry(Widget(WINDOW_ID)->window, nullptr, nullptr, &width,
                                &height, nullptr);
        bool settled = now.frame.size() == 4 && now == *last && width == now.window.width &&
                       height == now.window.height &&
                       gtk_window_is_active(GTK_WINDOW(Widget(WINDOW_ID)));
        *same = settled ? *same + 1 : 0;
        *last = now;
        return *same >= 10;
    };
}

// The work area of the current desktop, as the window manager says; where
// it says none, the screen less the panels' struts (all of them along a
// whole side in these cases).
std::string WorkArea()
{
    Window root = DefaultRootWindow(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
    std::vector<long> area = Cardinals(root, "_NET_WORKAREA");
    std::vector<long> desktop = Cardinals(root, "_NET_CURRENT_DESKTOP");
    size_t at = 4 * (desktop.empty() ? 0 : (size_t) desktop[0]);
    if (area.size() >= at + 4)
        return Joined({ area.begin() + at, area.begin() + at + 4 });

    GdkScreen *screen = gdk_screen_get_default();
    long left = 0, right = 0, top = 0, bottom = 0;
    for (Window window : ScreenWindows(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()))) {
        std::vector<long> strut = Cardinals(window, "_NET_WM_STRUT_PARTIAL");
        if (strut.size() < 4)
            strut = Cardinals(window, "_NET_WM_STRUT");
        if (strut.size() < 4)
            continue;
        left = std::max(left, strut[0]);
        right = std::max(right, strut[1]);
        top = std::max(top, strut[2]);
        bottom = std::max(bottom, strut[3]);
    }
    return Joined({ left, top, gdk_screen_get_width(screen) - left - right,
                    gdk_screen_get_height(screen) - top - bottom });
}

// Whether the resolution list's selected row is wholly in view.
std::string SelectedRowShown()
{
    GtkTreeView *view = GTK_TREE_VIEW(Widget(RESOLUTION_LIST_ID));
    GtkTreeModel *model = nullptr;
    GtkTreeIter row;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &model, &row))
        return "no selected row";
    GtkTreePath *path = gtk_tree_model_get_path(model, &row);
    GdkRectangle cell;
    gtk_tree_view_get_background_area(view, path, nullptr, &cell);
    gtk_tree_path_free(path);
    int width = 0, height = 0;
    gdk_window_get_geometry(gtk_tree_view_get_bin_window(view), nullptr, nullptr, &width, &height,
                            nullptr);
    if (cell.y >= 0 && cell.y + cell.height <= height)
        return "yes";
    return "row at " + std::to_string(cell.y) + ", " + std::to_string(cell.height) +
           " high, in a view " + std::to_string(height) + " high";
}

void ReportFramedDialog()
{
    Framed now = DialogFramed();
    const std::vector<long> &f = now.frame;
    Fact("frame", Joined(f));
    Fact("window", RootRect(Widget(WINDOW_ID)));
    Fact("framed", Joined({ now.window.x - f[0], now.window.y - f[2],
                            now.window.width + f[0] + f[1], now.window.height + f[2] + f[3] }));
    Fact("workArea", WorkArea());
    Fact("ok", RootRect(Widget(OK_BUTTON_ID)));
    Fact("cancel", RootRect(Widget(CANCEL_BUTTON_ID)));
    Fact("selectedRowShown", SelectedRowShown());
    gint dpi = 0;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, NULL);
    Fact("dpi", std::to_string(dpi / 1024));
}

// A real click on OK, given again where no press reached the button within
// half a second, for up to ten seconds: enlightenment, in its first
// seconds, keeps clicks on a new window for itself.  A press that reached
// OK and did not end the dialog is not given again.
Step ClickOk()
{
    auto presses = std::make_shared<int>(0);
    auto clicks = std::make_shared<int>(0);
    auto ticks = std::make_shared<int>(0);
    return [=] {
        GtkWidget *ok = Widget(OK_BUTTON_ID);
        if (*clicks == 0)
            g_signal_connect(ok, "button-press-event", G_CALLBACK(+[](GtkWidget *, GdkEvent *,
                                                                       gpointer pressed) {
                                 ++*(int *) pressed;
                                 return FALSE;
                             }),
                             presses.get());
        if (*presses > 0 || *clicks == 20)
            return true;
        if ((*ticks)++ % 50 == 0) {
            RealClickWidget(ok);
            ++*clicks;
        }
        return false;
    };
}

GdkRectangle Rect(const std::string &text)
{
    GdkRectangle area = {};
    sscanf(text.c_str(), "%d,%d,%d,%d", &area.x, &area.y, &area.width, &area.height);
    return area;
}

// Each on a screen of its own.  xfwm4 draws a 29-pixel title bar; fluxbox
// has a toolbar at the bottom; icewm has a task bar at the bottom and
// shrinks a window that would not fit.  awesome offers no frame request,
// writes an empty frame before the real one and names no work area: its
// bar is known by its strut alone.  enlightenment answers the frame
// request with an empty frame and frames the window later, and names no
// work area either.  kwin is not asked for the frame.  At 192 dpi the
// host's list of five has its last row selected, at the list's foot: a
// fit again once the window is framed shrinks the list under it.
struct ManagedCase {
    const char *what;
    const char *manager;  // as StartWindowManager takes it
    const char *panel;    // at the top, or ""
    const char *screen;   // the X server's
    int dpi;              // through XSETTINGS, or 0
};

const ManagedCase kManagers[] = {
    { "xfwm4", "xfwm4", "", "1024x600x24", 0 },
    { "fluxbox", "fluxbox", "", "1024x600x24", 0 },
    { "icewm", "icewm", "", "1024x600x24", 0 },
    { "awesome with its bar at 1024 x 600", "awesome", "", "1024x600x24", 0 },
    { "awesome with its bar at 800 x 600", "awesome", "", "800x600x24", 0 },
    { "awesome without a bar at 1024 x 600", "awesome-no-bar", "", "1024x600x24", 0 },
    { "awesome without a bar at 800 x 600", "awesome-no-bar", "", "800x600x24", 0 },
    { "enlightenment at 1024 x 600", "enlightenment", "", "1024x600x24", 0 },
    { "enlightenment at 800 x 600", "enlightenment", "", "800x600x24", 0 },
    { "enlightenment with a top panel at 1024 x 600", "enlightenment", "tint2", "1024x600x24",
      0 },
    { "enlightenment with a top panel at 800 x 600", "enlightenment", "tint2", "800x600x24", 0 },
    { "kwin at 192 dpi", "kwin_x11", "", "1024x600x24", 192 },
    { "kwin with a top panel at 192 dpi", "kwin_x11", "tint2", "1024x600x24", 192 },
    { "awesome with its bar at 192 dpi", "awesome", "", "1024x600x24", 192 },
    { "awesome without a bar at 192 dpi", "awesome-no-bar", "", "1024x600x24", 192 },
    { "awesome without a bar at 192 dpi at 800 x 600", "awesome-no-bar", "", "800x600x24", 192 },
};

class UnderAWindowManager : public ::testing::TestWithParam<ManagedCase> {};

TEST_P(UnderAWindowManager, TheWindowFitsTheWorkAreaWithItsFrameAndOkTakesARealClick)
{
    const ManagedCase &c = GetParam();
    pid_t server = -1;
    std::string display = StartXServer(c.screen, &server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    pid_t settings = c.dpi ? StartXSettings(display, c.dpi) : 0;
    pid_t manager = settings >= 0 ? StartWindowManager(c.manager, display, c.panel) : -1;
    std::string banner = WritePicture(576, 150);
    Transcript run;
    if (manager > 0)
        run = RunChild([&] {
            setenv("DISPLAY", display.c_str(), 1);
            if (c.dpi) {
                UseTypicalHost();
                host.currentWidth = 1920;
                host.currentHeight = 1080;
            } else {
                UseHostWithLongResolutionList();
            }
            Library lib = OpenLibrary();
            RegisterHost(lib);
            RunScript({ WaitForDialog(), WaitUntilFramed(), Do(ReportFramedDialog),
                        ClickOk(), Forever });
            OpenDialog(lib, "Test Game", "", banner);
        });
    unlink(banner.c_str());
    StopWindowManager(manager);
    StopXSettings(settings);
    StopXServer(server);
    ASSERT_GE(settings, 0) << "xsettingsd did not start (scripts/install-deps.sh installs it)";
    ASSERT_GT(manager, 0) << c.manager << (*c.panel ? std::string(" or ") + c.panel : "")
                          << " did not start (scripts/install-deps.sh installs it)";

    ASSERT_EQ(run.status, 0) << run.Fact("timeout") << run.errors;
    EXPECT_FALSE(run.HasFact("error")) << run.Fact("error");
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.back(), "Result 1");
    GdkRectangle area = Rect(run.Fact("workArea"));
    EXPECT_GT(area.height, 0) << "no work area";
    if (*c.panel || strcmp(c.manager, "awesome") == 0) {
        EXPECT_GT(area.y, 0) << "the bar keeps no strut: " << run.Fact("workArea");
    }
    EXPECT_TRUE(Inside(run.Fact("framed"), area))
        << "window " << run.Fact("window") << ", frame " << run.Fact("frame") << ", work area "
        << run.Fact("workArea");
    EXPECT_TRUE(Inside(run.Fact("ok"), area)) << run.Fact("ok");
    EXPECT_TRUE(Inside(run.Fact("cancel"), area)) << run.Fact("cancel");
    EXPECT_EQ(run.Fact("selectedRowShown"), "yes");
    if (c.dpi) {
        EXPECT_EQ(run.Fact("dpi"), std::to_string(c.dpi));
    }
    printf("%s: frame %s, window %s, with its frame %s, work area %s, %s dpi\n", c.what,
           run.Fact("frame").c_str(), run.Fact("window").c_str(), run.Fact("framed").c_str(),
           run.Fact("workArea").c_str(), run.Fact("dpi").c_str());
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, UnderAWindowManager, ::testing::ValuesIn(kManagers),
                         [](const auto &row) { return CaseName(row.param.what); });

// ---- Above a game's fullscreen window -------------------------------------------

// The host's own fullscreen window, as a game has it, on a connection of
// its own: waits until the window manager has made it the active window.
Window ShowGameWindow(Display *x)
{
    Window root = DefaultRootWindow(x);
    Window game = XCreateSimpleWindow(x, root, 0, 0, DisplayWidth(x, 0), DisplayHeight(x, 0), 0,
                                      0, 0);
    Atom fullscreen = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
    long pid = getpid();

    XStoreName(x, game, "Game");
    XChangeProperty(x, game, XInternAtom(x, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, (const unsigned char *) &fullscreen, 1);
    XChangeProperty(x, game, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char *) &pid, 1);
    XMapWindow(x, game);
    for (int tick = 0; tick < 1000; tick++) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        bool active = XGetWindowProperty(x, root, XInternAtom(x, "_NET_ACTIVE_WINDOW", False), 0,
                                         1, False, XA_WINDOW, &type, &format, &count, &after,
                                         &data) == Success &&
                      count == 1 && *(Window *) data == game;
        if (data)
            XFree(data);
        if (active)
            return game;
        usleep(10000);
    }
    return None;
}

// enlightenment stacks a new window below a fullscreen one, unfocused: the
// dialog is to be on top and focused (WaitUntilFramed waits for the
// focus), and take a real click on OK, under each manager.
class AboveAFullscreenGame : public ::testing::TestWithParam<const char *> {};

TEST_P(AboveAFullscreenGame, TheDialogIsOnTopFocusedAndTakesARealClickOnOk)
{
    pid_t server = -1;
    std::string display = StartXServer("1024x600x24", &server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    pid_t manager = StartWindowManager(GetParam(), display);
    Transcript run;
    if (manager > 0)
        run = RunChild([&] {
            setenv("DISPLAY", display.c_str(), 1);
            Display *x = XOpenDisplay(display.c_str());
            if (ShowGameWindow(x) == None)
                Fact("error", "the game's window did not become active");
            UseTypicalHost();
            Library lib = OpenLibrary();
            RegisterHost(lib);
            RunScript({ WaitForDialog(), WaitUntilFramed(), ClickOk(), Forever });
            OpenDialog(lib, "Test Game", "", "");
            XCloseDisplay(x);
        });
    StopWindowManager(manager);
    StopXServer(server);
    ASSERT_GT(manager, 0) << GetParam() << " did not start (scripts/install-deps.sh installs it)";

    ASSERT_EQ(run.status, 0) << run.Fact("timeout") << run.errors;
    EXPECT_FALSE(run.HasFact("error")) << run.Fact("error");
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.back(), "Result 1");
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, AboveAFullscreenGame,
                         ::testing::Values("enlightenment", "xfwm4", "awesome-no-bar",
                                           "kwin_x11", "fluxbox", "icewm"),
                         [](const auto &row) { return CaseName(row.param); });

// ---- Where the window fits ---------------------------------------------------

// On a screen with room for it the window keeps the layout's size and
// place: centred, 640 high.
TEST(SmallScreens, AWindowThatFitsIsLeftAsTheLayoutMakesIt)
{
    std::string banner = WritePicture(576, 150);
    auto report = [] {
        GtkWidget *window = Widget(WINDOW_ID);
        int x = 0, y = 0;
        gdk_window_get_origin(window->window, &x, &y);
        GdkScreen *screen = gtk_widget_get_screen(window);
        Fact("height", std::to_string(window->allocation.height));
        bool centred =
            std::abs(2 * x + window->allocation.width - gdk_screen_get_width(screen)) <= 1 &&
            std::abs(2 * y + window->allocation.height - gdk_screen_get_height(screen)) <= 1;
        Fact("centred", centred ? "yes" : "no");
    };
    Transcript run = RunOneDialog(UseTypicalHost, 0, report, "Test Game", "", banner);
    unlink(banner.c_str());
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("height"), "640");
    EXPECT_EQ(run.Fact("centred"), "yes");
}

// A window that fits, but that the toolkit would centre partly behind a
// panel, keeps its size and moves into the work area.
TEST(SmallScreens, AWindowThatFitsButWouldReachBehindAPanelMovesIntoTheWorkArea)
{
    const GdkRectangle area = { 0, 250, 1280, 774 };
    std::string banner = WritePicture(576, 150);
    Transcript run = RunChild([&] {
        Display *x = XOpenDisplay(nullptr);
        SetRootProperty(x, "_NET_WORKAREA", { area.x, area.y, area.width, area.height });
        XSync(x, False);
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowDialogThenOK(
            lib, 0, [] { Fact("window", RootRect(Widget(WINDOW_ID))); }, "Test Game",
            "", banner);
        SetRootProperty(x, "_NET_WORKAREA", {});
        XCloseDisplay(x);
    });
    unlink(banner.c_str());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Rect(run.Fact("window")).height, 640);
    EXPECT_TRUE(Inside(run.Fact("window"), area)) << run.Fact("window");
}

}  // namespace
