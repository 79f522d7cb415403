// Test rig: a scripted stand-in host that drives the real library in a real
// X server.
//
// Each case runs its host in a forked child (Cancel and close end the
// process).  The child loads the library, registers recording callbacks,
// opens the dialog and drives it from the main loop with a script of steps.
// Everything the child learns goes to its standard output, in order with the
// library's own lines:
//   "@Name args"   a host callback was called (or "@Result 1" for the entry
//                  point's result);
//   "#key=value"   a fact that the script observed;
//   anything else  a line that the library printed.
// The parent collects the transcript and the exit status, and asserts.
#pragma once

#include "ScreenSelector.h"
#include "widget_lookup.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// ---- Parent side ----------------------------------------------------------

struct Transcript {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;      // exit status, or the signal number
    Lines calls;          // "@" lines without the "@"
    Lines output;         // the library's own lines
    std::map<std::string, std::string> facts;  // last value of each "#" key
    std::string errors;   // standard error, whole

    std::string Fact(const std::string &key) const;
    bool HasFact(const std::string &key) const { return facts.count(key) != 0; }
    // Calls whose name (first word) is `name`, arguments only.
    Lines CallsOf(const std::string &name) const;
};

// Runs `child` in a forked process with its standard output and error
// captured; the child's normal end is exit status 0.  A child still running
// after `seconds` is killed (SIGKILL) and reported as such.
Transcript RunChild(const std::function<void()> &child, int seconds = 120);

// The twelve start-up lines of a dialog, in order.
const Lines &PreloadedTypeLines();

// ---- Child side: the stand-in host -------------------------------------------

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

extern Host host;

// The library as the child opened it.
struct Library {
    void *handle = nullptr;
    const char **ui = nullptr;  // the exported layout pointer
    decltype(&SetupVelquinCallbacks) setup = nullptr;
    decltype(&LoadScreenSelectorWindow) load = nullptr;
};

// dlopen()s the library under test (exits the child with status 2 on error).
Library OpenLibrary(int flags = RTLD_NOW | RTLD_LOCAL);
// Registers the recording callbacks of `host`.
void RegisterHost(const Library &lib);
// Calls LoadScreenSelectorWindow and prints "@Result <0|1>".  `module`
// defaults to the library's own handle.
bool OpenDialog(const Library &lib, const std::string &title = "Test Game",
                const std::string &icon = "", const std::string &banner = "",
                void *module = nullptr);

// A step of a script: returns true when done, false to be called again on
// the next tick of the main loop.
using Step = std::function<bool()>;
// Runs the steps one after the other from the main loop, starting with the
// next dialog that the library runs.  A script that is not done within
// `seconds` ends the child with status 3 and a "#timeout" fact.
void RunScript(std::vector<Step> steps, int seconds = 30);

// A step that runs `action` once.
Step Do(std::function<void()> action);

// Prints "#key=value".
void Fact(const std::string &key, const std::string &value);

// ---- Child side: looking at and driving the dialog ---------------------------

// Widget(id), a widget of the shown dialog by its layout id: widget_lookup.h.

GtkTreeView *View(const char *id);
// A step that waits until the dialog is on screen and has been drawn.
Step WaitForDialog();
// The X window id of the dialog seen by the last WaitForDialog.
unsigned long DialogXid();
// Whether the X server still has `xid` as a child of the root window.
bool XWindowExists(unsigned long xid);

// Texts of store column `column` of a view's rows, joined by "|".
std::string RowTexts(GtkTreeView *view, int column = 0);
// Number of rows of a view's model, or -1 without one.
int RowCount(GtkTreeView *view);
// Positions of the selected rows, joined by ",".
std::string SelectedRows(GtkTreeView *view);
// The cursor row's position, or -1.
int CursorRow(GtkTreeView *view);
// Whether row `row` lies wholly inside the visible part of the view.
bool RowVisible(GtkTreeView *view, int row);
void SetCursor(GtkTreeView *view, int row, int column = -1);
void Click(const char *buttonId);

// Real X input: runs xdotool with `args` and waits for it.
void Xdotool(const std::string &args);
// Moves the pointer to (x, y) in root coordinates and clicks the first
// button `count` times (2: a double-click).
void RealClick(int x, int y, int count = 1);
void RealClickWidget(GtkWidget *widget);
// Root-window coordinates of the centre of a widget, or of a cell of a view
// (column -1: the first column).
void WidgetCentre(GtkWidget *widget, int *x, int *y);
void CellCentre(GtkTreeView *view, int row, int column, int *x, int *y);
// Sends WM_DELETE_WINDOW to the dialog (or to the X window `xid`) the way
// a window manager does.
void SendDeleteWindow();
void SendDeleteWindow(unsigned long xid);

// A PNG of the given size in a fresh temporary file; returns its path.
std::string WritePicture(int width, int height);
