// The test host: a scripted stand-in for a game player that drives the
// real library in a real X server.  All of this runs in the child process
// of a case (rig.h is the parent's side) or in a host program with a main
// of its own, so it uses no test framework.
//
// Everything the child learns goes to its standard output, in order with
// the library's own lines:
//   "@Name args"   a host callback was called (or "@Result 1" for the entry
//                  point's result);
//   "#key=value"   a fact that the script observed;
//   anything else  a line that the library printed.
#pragma once

#include "ScreenSelector.h"
#include "ScreenSelectorLayoutIds.h"  // the layout's ids, as the library names them
#include "widget_lookup.h"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// ---- The stand-in host ------------------------------------------------------

struct Axis {
    std::string name, primary, secondary;
};

struct Host {
    std::vector<VelquinResolution> resolutions;
    int32_t currentWidth = 0, currentHeight = 0;
    bool windowed = false;
    std::vector<std::string> qualityNames;
    int32_t currentQuality = 0;
    std::vector<Axis> axes;

    // Optional overrides; the defaults serve the data above.
    std::function<void(int32_t, char *, char *, char *)> describeAxis;
    std::function<void(int32_t *, int32_t *, VelquinBool *)> selectedResolution;
    std::function<VelquinBool(int32_t, VelquinBool)> configureAxis;  // default: false
};

// What the recording callbacks serve.  Each child starts with an empty one.
extern Host host;

// Gives `host` the data of a typical game: the resolutions 640 x 480,
// 800 x 600 (current, full screen), 1024 x 768, 1280 x 720 and 1920 x 1080;
// the quality levels Low, Medium (current) and High; the axes Horizontal
// (a, left), Vertical (w, up) and Jump (space, no secondary).  Overrides
// are left as they are.
void UseTypicalHost();

// How the process's C library writes and reads numbers now, as a host sees
// its own locale: prints the facts "<prefix>Number" (1.5 as "%.1f" writes
// it), "<prefix>Atof" (atof("2.5") times ten) and "<prefix>Locale" (the
// locale of LC_ALL), and flushes them.
void ReportNumbers(const std::string &prefix);

// The library as the child opened it.
struct Library {
    void *handle = nullptr;
    const char **ui = nullptr;  // the exported layout pointer
    decltype(&SetupVelquinCallbacks) setup = nullptr;
    decltype(&LoadScreenSelectorWindow) load = nullptr;
};

// dlopen()s the library under test, or the library file `path`; on error
// prints "#error=..." and ends the child with status 2.
Library OpenLibrary(int flags = RTLD_NOW | RTLD_LOCAL);
Library OpenLibraryFile(const char *path, int flags = RTLD_NOW | RTLD_LOCAL);
// Registers the recording callbacks of `host`.
void RegisterHost(const Library &lib);
// Calls LoadScreenSelectorWindow and prints "@Result <0|1>".  `module`
// defaults to the library's own handle.
bool OpenDialog(const Library &lib, const std::string &title = "Test Game",
                const std::string &icon = "", const std::string &banner = "",
                void *module = nullptr);

// ---- Scripts ----------------------------------------------------------------

// A step of a script: returns true when done, false to be called again on
// the next tick of the main loop.
using Step = std::function<bool()>;
// Runs the steps one after the other from the main loop, starting with the
// next dialog that the library runs.  A script that is not done within
// `seconds` ends the child with status 3 and a "#timeout" fact.
void RunScript(std::vector<Step> steps, int seconds = 30);
// A step that runs `action` once.
Step Do(std::function<void()> action);
// A step that lets `ticks` ticks pass, so that a loop that is about to end
// has the time to.
Step Pause(int ticks);
// A step that never ends: the dialog has to end by itself, or the script's
// time-out ends the child.
bool Forever();
// Prints "#key=value".
void Fact(const std::string &key, const std::string &value);

// The usual run of one dialog for the host and library as they are set up:
// once the dialog is drawn, shows tab `tab` (0: the Graphics tab,
// as the dialog opens; 1: the Input tab, and waits until its list is drawn),
// calls `atDialog` (when set) and presses OK.  Returns the entry point's
// result.
bool ShowDialogThenOK(const Library &lib, int tab, const std::function<void()> &atDialog,
                      const std::string &title = "Test Game", const std::string &icon = "",
                      const std::string &banner = "");

// ---- Looking at the dialog --------------------------------------------------

// Widget(id), a widget of the shown dialog by its layout id: widget_lookup.h.

// A list of the dialog by its layout id (RESOLUTION_LIST_ID, QUALITY_LIST_ID,
// INPUT_LIST_ID), or null.
GtkTreeView *View(const char *id);
// A step that waits until the dialog is on screen and has been drawn.
Step WaitForDialog();
// The X window id of the dialog seen by the last WaitForDialog.
unsigned long DialogXid();
// Whether the X server still has `xid` as a child of the root window.
bool XWindowExists(unsigned long xid);
// Whether the list `id` is on screen with its rows laid out (a list without
// rows as soon as it is on screen).
bool ListDrawn(const char *id);
// Top-level windows of the layout still there (the toolkit keeps windows
// of its own, which have no layout id).
int LayoutWindowsLeft();

// Texts of store column `column` of a view's rows, joined by "|".
std::string RowTexts(GtkTreeView *view, int column = 0);
// The text of store column 0 of row `row`, or "<no row>".
std::string RowText(GtkTreeView *view, int row);
// Number of rows of a view's model, or -1 without one.
int RowCount(GtkTreeView *view);
// Positions of the selected rows, joined by ",".
std::string SelectedRows(GtkTreeView *view);
// The cursor row's position, or -1.
int CursorRow(GtkTreeView *view);
// Whether row `row` lies wholly inside the visible part of the view.
bool RowVisible(GtkTreeView *view, int row);
// The text of a label or button by its layout id, or "<not a label>".
std::string LabelText(const char *id);
// The titles of a view's columns, joined by "|".
std::string ColumnTitles(GtkTreeView *view);
// Whether the widget `id` has the keyboard focus.
bool HasFocus(const char *id);
// The picture that the dialog shows as its banner, or as its window's
// icon, or null.
GdkPixbuf *ShownBanner();
GdkPixbuf *ShownIcon();
// "WIDTHxHEIGHT" of a picture, or "none" for null.
std::string PictureSize(GdkPixbuf *picture);

// ---- Driving the dialog -----------------------------------------------------

// Shows tab `tab`: 0 the Graphics tab, 1 the Input tab.
void ShowTab(int tab);
// Puts the cursor of a view on `row`, in `column` (-1: none).
void SetCursor(GtkTreeView *view, int row, int column = -1);
// Adds `row` to a view's selection without moving its cursor.
void SelectRow(GtkTreeView *view, int row);
// Activates row `row` of the list `id` as a double-click or Return does,
// in column `column` (-1: no column).
void ActivateRow(const char *id, int row, int column);
// Clicks a button by its layout id, from the program.
void Click(const char *buttonId);

// ---- Real X input -----------------------------------------------------------

// Runs xdotool with `args` and waits for it.
void Xdotool(const std::string &args);
// Keys through the X server into the dialog, `keys` as xdotool names them
// ("Down Return").  Without a window manager the keyboard focus follows the
// pointer, so the pointer goes onto the dialog's border first.
void SendKeys(const std::string &keys);
// Moves the pointer to (x, y) in root coordinates and clicks the first
// button `count` times (2: a double-click).
void RealClick(int x, int y, int count = 1);
void RealClickWidget(GtkWidget *widget);
// Where a widget is, in root-window coordinates.
GdkRectangle WidgetArea(GtkWidget *widget);
// Root-window coordinates of the centre of a widget, or of a cell of a view
// (column -1: the first column).
void WidgetCentre(GtkWidget *widget, int *x, int *y);
void CellCentre(GtkTreeView *view, int row, int column, int *x, int *y);
// Sends WM_DELETE_WINDOW to the dialog (or to the X window `xid`) the way
// a window manager does.
void SendDeleteWindow();
void SendDeleteWindow(unsigned long xid);

// ---- Files for the dialog ---------------------------------------------------

// A picture of the given size in one colour, in a fresh temporary file, in
// any format that GDK-Pixbuf writes ("png", "jpeg", "bmp", "tiff"); returns
// its path.
std::string WritePicture(int width, int height, const char *format = "png");
// A black PNG of any size (one bit a pixel, so a 20,000 x 20,000 one is a
// file of about 100 KB) that decodes to width x height x 3 bytes, in a
// fresh temporary file; returns its path.
std::string WriteBlankPng(int width, int height);
// Files that a layout may name, made once, by the process that first asks
// (a case's parent, so that its children share them), in a folder of their
// own that goes when that process ends: a FIFO, a small PNG, a PNG too
// large to decode (20,000 x 20,000) and a text file.  A file that could not
// be made is "".
struct LayoutFiles {
    std::string folder, fifo, picture, hugePicture, text;
};
const LayoutFiles &FilesForLayouts();
// Makes the toolkit read a gtkrc of ours alone when the library starts it:
// one that sets gtk-font-name to `font` ("Sans 20"), or nothing (null).
void UseFont(const char *font);

// ---- X servers of their own -------------------------------------------------

// Starts an Xvfb with one screen of `screen` ("1024x600x24") and returns
// its display name (":7"), or "" when it did not start; *server is its
// process, for StopXServer.
std::string StartXServer(const char *screen, pid_t *server);
void StopXServer(pid_t server);

// Starts a window manager ("xfwm4", "fluxbox", "icewm", "awesome" with its
// stock bar at the top, "awesome-no-bar", "enlightenment" without its
// shelf, "kwin_x11") on `display`, with a home folder of its own, and
// waits until it manages the screen; with a `panel` ("tint2"), starts it
// at the top of the screen and waits for its strut.  Returns the manager's
// process, for StopWindowManager, or -1 when either did not start.  One at
// a time.
pid_t StartWindowManager(const std::string &name, const std::string &display,
                         const std::string &panel = "");
void StopWindowManager(pid_t manager);
// Serves XSETTINGS with Xft/DPI `dpi` on `display` (xsettingsd) and waits
// until it does: returns its process, for StopXSettings, or -1.
pid_t StartXSettings(const std::string &display, int dpi);
void StopXSettings(pid_t daemon);
// The windows of the X connection `x`'s screen where panels keep their
// struts: the root's own children (awesome's bar) and the windows that
// the window manager lists (_NET_CLIENT_LIST).
std::vector<unsigned long> ScreenWindows(struct _XDisplay *x);
