// A host that is hostile or merely unusual: unloading and reloading the
// library, a locale of its own, callbacks that run main loops of their own
// or call back into the library, re-registration during a dialog, and
// pictures of any size or kind.  Each row runs in a child process; none may
// crash, hang, or report success for a dialog that did not end with OK.
#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <fstream>

#ifndef UNLOAD_HOST
#error "UNLOAD_HOST must name the host program that unloads the library"
#endif

namespace {

// ---- Unloading, locale and re-registration --------------------------------

// A player does not link the toolkit: closing the library may take the
// toolkit with it unless the library stays loaded.
TEST(HostileHost, HostWithoutTheToolkitClosesAndReopensTheLibraryBetweenDialogs)
{
    const int rounds = 4;
    Transcript run = RunChild([] {
        execl(UNLOAD_HOST, UNLOAD_HOST, SELECTOR_LIBRARY, std::to_string(rounds).c_str(),
              (char *) nullptr);
        _exit(127);
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.CallsOf("Result"), Lines(rounds, "1")) << run.errors;
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines(rounds, "1024 768 1"));
    EXPECT_EQ(run.Fact("closed"), "0");
}

// A German locale made for the test, so that no locale package is needed:
// its directory for LOCPATH, or "" when localedef failed.
std::string MakeGermanLocale()
{
    char path[] = "/tmp/selector-locale-XXXXXX";
    if (!mkdtemp(path))
        return "";
    std::string command =
        std::string("localedef -i de_DE -f UTF-8 ") + path + "/de_DE.UTF-8 >/dev/null 2>&1";
    return system(command.c_str()) == 0 ? path : "";
}

void ReportNumbers()
{
    printf("#number=%.2f\n", 1.5);
    printf("#strtod=%d\n", (int) (strtod("2.5", nullptr) * 10));
    Fact("localeAfter", setlocale(LC_ALL, nullptr));
    fflush(stdout);
}

struct LocaleCase {
    const char *name;
    const char *environment;          // LC_ALL of the person who runs the game
    std::function<void()> hostSetup;  // what the host did to its locale
    bool cancel;                      // Cancel instead of OK: the exit handlers report
    const char *number, *strtod;      // printf("%.2f", 1.5), strtod("2.5") * 10 after
    const char *dialogNumeric;        // LC_NUMERIC while the dialog runs
};

// The dialog runs in the person's locale; the host gets its own back, after
// OK as in its exit handlers after Cancel.
TEST(HostileHost, HostGetsItsOwnLocaleBack)
{
    const std::string localeDirectory = MakeGermanLocale();
    ASSERT_FALSE(localeDirectory.empty()) << "localedef could not make de_DE.UTF-8";

    const std::vector<LocaleCase> cases = {
        { "host left the C locale", "de_DE.UTF-8", [] {}, false, "1.50", "25", "de_DE.UTF-8" },
        { "host called gtk_disable_setlocale", "de_DE.UTF-8", [] { gtk_disable_setlocale(); },
          false, "1.50", "25", "de_DE.UTF-8" },
        { "host runs in German itself", "C",
          [] { setlocale(LC_ALL, "de_DE.UTF-8"); }, false, "1,50", "20", "C" },
        { "host mixes the person's locale with C numbers", "de_DE.UTF-8",
          [] {
              setlocale(LC_ALL, "");
              setlocale(LC_NUMERIC, "C");
          },
          false, "1.50", "25", "de_DE.UTF-8" },
        { "Cancel: the host's exit handlers", "de_DE.UTF-8", [] {}, true, "1.50", "25",
          "de_DE.UTF-8" },
    };
    for (const LocaleCase &c : cases) {
        SCOPED_TRACE(c.name);
        Transcript run = RunChild([&c, &localeDirectory] {
            setenv("LOCPATH", localeDirectory.c_str(), 1);
            setenv("LC_ALL", c.environment, 1);
            c.hostSetup();
            Fact("localeBefore", setlocale(LC_ALL, nullptr));
            host.describeAxis = [](int32_t, char *name, char *, char *) {
                Fact("dialogNumeric", setlocale(LC_NUMERIC, nullptr));
                name[0] = '\0';
            };
            Library lib = OpenLibrary();
            RegisterHost(lib);
            if (c.cancel)
                atexit(ReportNumbers);
            RunScript({ WaitForDialog(),
                        Do([&c] { Click(c.cancel ? "quitButton" : "playButton"); }) });
            OpenDialog(lib);
            ReportNumbers();
        });
        EXPECT_TRUE(run.exited) << "signal " << run.status;
        EXPECT_EQ(run.status, 0) << run.Fact("timeout");
        EXPECT_EQ(run.CallsOf("Result"), c.cancel ? Lines{} : Lines{ "1" });
        EXPECT_EQ(run.Fact("dialogNumeric"), c.dialogNumeric);
        EXPECT_EQ(run.Fact("number"), c.number);
        EXPECT_EQ(run.Fact("strtod"), c.strtod);
        EXPECT_EQ(run.Fact("localeAfter"), run.Fact("localeBefore"));
    }
    EXPECT_EQ(system(("rm -r " + localeDirectory).c_str()), 0);
}

// Stand-ins that a host swaps in while the dialog runs.
void AltGetAxisDescription(int32_t index, char *name, char *primary, char *secondary)
{
    printf("@AltGetAxisDescription %d\n", index);
    snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Rudder");
    snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "Q");
    snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "E");
}

VelquinBool AltConfigureAxis(int32_t index, VelquinBool secondary)
{
    printf("@AltConfigureAxis %d %d\n", index, secondary);
    return 1;
}

const VelquinResolutionList *AltGetResolutions()
{
    printf("@AltGetResolutions\n");
    return nullptr;
}

void AltGetSelectedResolution(int32_t *, int32_t *, VelquinBool *)
{
    printf("@AltGetSelectedResolution\n");
}

void AltSetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    printf("@AltSetSelectedResolution %d %d %d\n", width, height, windowed);
}

const VelquinStringList *AltGetQualityLevels()
{
    printf("@AltGetQualityLevels\n");
    return nullptr;
}

int32_t AltGetSelectedQualityLevel()
{
    printf("@AltGetSelectedQualityLevel\n");
    return 0;
}

void AltSetSelectedQualityLevel(int32_t level)
{
    printf("@AltSetSelectedQualityLevel %d\n", level);
}

void EmptyEverySlot(const Library &lib)
{
    printf("@Emptied\n");
    lib.setup(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void SwapInOtherCallbacks(const Library &lib)
{
    printf("@Swapped\n");
    lib.setup(AltGetAxisDescription, AltConfigureAxis, AltGetResolutions,
              AltGetSelectedResolution, AltSetSelectedResolution, AltGetQualityLevels,
              AltGetSelectedQualityLevel, AltSetSelectedQualityLevel);
}

void ActivateInputRow(int row, int column)
{
    GtkTreeView *view = View("inputList");
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_row_activated(view, path, gtk_tree_view_get_column(view, column));
    gtk_tree_path_free(path);
}

struct ReRegistrationCase {
    const char *name;
    // Sets up the host (which may re-register from its callbacks) and
    // returns the steps run while the dialog is shown, before OK.
    std::function<std::vector<Step>(const Library &)> play;
    Lines calls;      // every call from the dialog's start
    const char *rows; // the input list's first column at OK
};

// A host may re-register its callbacks while a dialog runs, from one of
// them or from the dialog's main loop: emptied slots are skipped, new
// functions are called from then on.
TEST(HostileHost, CallbacksReRegisteredDuringTheDialog)
{
    const std::vector<ReRegistrationCase> cases = {
        { "emptied from GetAxisDescription while the dialog is set up",
          [](const Library &lib) {
              host.describeAxis = [lib](int32_t index, char *name, char *primary, char *secondary) {
                  snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Throttle");
                  snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "W");
                  snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "Up");
                  if (index == 0)
                      EmptyEverySlot(lib);
              };
              return std::vector<Step>{ Do([] { ActivateInputRow(0, 1); }) };
          },
          { "GetAxisDescription 0", "Emptied", "Result 1" }, "Throttle" },
        { "emptied from ConfigureAxis, which reports a change",
          [](const Library &lib) {
              host.configureAxis = [lib](int32_t, VelquinBool) -> VelquinBool {
                  EmptyEverySlot(lib);
                  return 1;
              };
              return std::vector<Step>{ Do([] { ActivateInputRow(0, 2); }) };
          },
          { "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions",
            "GetSelectedResolution", "GetQualityLevels", "GetSelectedQualityLevel",
            "ConfigureAxis 0 1", "Emptied", "Result 1" },
          "Throttle" },
        { "emptied from the main loop while the dialog runs",
          [](const Library &lib) {
              return std::vector<Step>{ Do([lib] { EmptyEverySlot(lib); }),
                                        Do([] { ActivateInputRow(0, 0); }) };
          },
          { "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions",
            "GetSelectedResolution", "GetQualityLevels", "GetSelectedQualityLevel", "Emptied",
            "Result 1" },
          "Throttle" },
        { "swapped for other callbacks from the main loop",
          [](const Library &lib) {
              return std::vector<Step>{ Do([lib] { SwapInOtherCallbacks(lib); }),
                                        Do([] { ActivateInputRow(0, 2); }),
                                        Do([] { SetCursor(View("qualityList"), 0); }) };
          },
          { "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions",
            "GetSelectedResolution", "GetQualityLevels", "GetSelectedQualityLevel", "Swapped",
            "AltConfigureAxis 0 1", "AltGetAxisDescription 0",
            "AltSetSelectedResolution 1024 768 1", "AltSetSelectedQualityLevel 0", "Result 1" },
          "Rudder" },
    };
    for (const ReRegistrationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Transcript run = RunChild([&c] {
            host.axes = { { "Throttle", "W", "Up" } };
            host.resolutions = { { 800, 600 }, { 1024, 768 } };
            host.currentWidth = 1024;
            host.currentHeight = 768;
            host.windowed = true;
            host.qualityNames = { "Low", "High" };
            host.currentQuality = 1;
            Library lib = OpenLibrary();
            RegisterHost(lib);
            std::vector<Step> steps = { WaitForDialog() };
            for (const Step &step : c.play(lib))
                steps.push_back(step);
            steps.push_back(Do([] {
                Fact("rows", RowTexts(View("inputList")));
                Click("playButton");
            }));
            RunScript(steps);
            OpenDialog(lib);
        });
        EXPECT_TRUE(run.exited) << "signal " << run.status;
        EXPECT_EQ(run.status, 0) << run.Fact("timeout");
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.Fact("rows"), c.rows);
        EXPECT_EQ(run.output, PreloadedTypeLines());
    }
}

// ---- Main loops and re-entry ------------------------------------------------

// Helpers of this section stay in their own namespace.
namespace loops {

// The library as the child opened it, for callbacks that call back into it.
Library reentryLib;
// The host's rebinding window, while it is open.
GtkWidget *rebindWindow;
// A ConfigureAxis that drives the loop by hand: set while it runs, and
// what ends it.
bool configuring, configureDone;

// Activates the first input row from an idle callback, as the toolkit does
// for a double-click: the script itself then goes on ticking inside
// whatever loop ConfigureAxis runs.
void ActivateFirstInputRow()
{
    g_idle_add(
        [](gpointer) -> gboolean {
            GtkTreeView *view = View("inputList");
            GtkTreePath *path = gtk_tree_path_new_from_indices(0, -1);
            gtk_tree_view_row_activated(view, path, gtk_tree_view_get_column(view, 0));
            gtk_tree_path_free(path);
            return FALSE;
        },
        nullptr);
}

// A rebinding window without a grab, wired the common way.
void OpenRebindWindow()
{
    rebindWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(rebindWindow), "Press a key");
    g_signal_connect(rebindWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(rebindWindow, "destroy", G_CALLBACK(gtk_widget_destroyed), &rebindWindow);
    gtk_widget_show(rebindWindow);
}

Step WaitForRebindWindow()
{
    return [] { return rebindWindow && gtk_widget_get_mapped(rebindWindow); };
}

Step CloseRebindWindow()
{
    return Do([] { gtk_widget_destroy(rebindWindow); });
}

Step PressOK()
{
    return Do([] { Click("playButton"); });
}

// Waits `ticks` ticks of the script, so that a loop that is about to end
// has the time to.
Step Pause(int ticks)
{
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

struct LoopRow {
    const char *what;
    std::function<VelquinBool(int32_t, VelquinBool)> configureAxis;
    std::function<void(int32_t *, int32_t *, VelquinBool *)> selectedResolution;
    std::vector<Step> steps;  // after the dialog is on screen
    Lines calls;              // every host call
    Lines output;             // after the start-up lines
};

const Lines kLoopSetupCalls = {
    "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions", "GetSelectedResolution",
    "GetQualityLevels",     "GetSelectedQualityLevel",
};
Lines AfterSetup(const Lines &more)
{
    Lines calls = kLoopSetupCalls;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

const std::string kRefusal =
    "A dialog is already open; LoadScreenSelectorWindow cannot be called from inside it";

const std::vector<LoopRow> kLoopRows = {
    { "OK inside a ConfigureAxis that runs gtk_main",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenRebindWindow();
          gtk_main();
          return 1;
      },
      {},
      { Do(ActivateFirstInputRow), WaitForRebindWindow(), PressOK(), CloseRebindWindow() },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "OK inside a ConfigureAxis that drives the loop by hand",
      [](int32_t, VelquinBool) -> VelquinBool {
          configuring = true;
          while (!configureDone)
              g_main_context_iteration(nullptr, TRUE);
          configuring = false;
          return 1;
      },
      {},
      { Do(ActivateFirstInputRow), [] { return configuring; }, PressOK(),
        Do([] { configureDone = true; }) },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "A rebinding window wired to gtk_main_quit closes while the dialog runs",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenRebindWindow();
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), WaitForRebindWindow(), CloseRebindWindow(), Pause(20),
        Do([] {
            GtkWidget *window = Widget("screenSelectorWindow");
            Fact("stillOpen", window && gtk_widget_get_mapped(window) ? "yes" : "no");
        }),
        PressOK() },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "LoadScreenSelectorWindow from ConfigureAxis",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenDialog(reentryLib);
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), Pause(5), PressOK() },
      AfterSetup({ "ConfigureAxis 0 0", "Result 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      { kRefusal } },
    { "LoadScreenSelectorWindow from GetSelectedResolution",
      {},
      [](int32_t *width, int32_t *height, VelquinBool *windowed) {
          OpenDialog(reentryLib);
          *width = 800;
          *height = 600;
          *windowed = 0;
      },
      { PressOK() },
      { "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions", "GetSelectedResolution",
        "Result 0", "GetQualityLevels", "GetSelectedQualityLevel",
        "SetSelectedResolution 800 600 0", "Result 1" },
      { kRefusal } },
};

TEST(HostileHost, MainLoopsAndReentry)
{
    for (const LoopRow &row : kLoopRows) {
        SCOPED_TRACE(row.what);
        Transcript run = RunChild(
            [&row] {
                host.axes = { { "Fire", "Mouse 0", "" } };
                host.resolutions = { { 800, 600 } };
                host.currentWidth = 800;
                host.currentHeight = 600;
                host.qualityNames = { "Low", "High" };
                host.configureAxis = row.configureAxis;
                host.selectedResolution = row.selectedResolution;
                reentryLib = OpenLibrary();
                RegisterHost(reentryLib);
                std::vector<Step> steps = { WaitForDialog() };
                steps.insert(steps.end(), row.steps.begin(), row.steps.end());
                steps.push_back([] { return false; });  // a dialog that does not end times out
                RunScript(steps, 10);
                OpenDialog(reentryLib);
                Fact("windowGone", XWindowExists(DialogXid()) ? "no" : "yes");
                if (rebindWindow)
                    gtk_widget_destroy(rebindWindow);
            },
            30);
        ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors.substr(0, 4000);
        EXPECT_EQ(run.status, 0) << run.Fact("timeout");
        EXPECT_EQ(run.calls, row.calls);
        Lines output = PreloadedTypeLines();
        output.insert(output.end(), row.output.begin(), row.output.end());
        EXPECT_EQ(run.output, output);
        EXPECT_EQ(run.Fact("windowGone"), "yes");
        if (run.HasFact("stillOpen")) {
            EXPECT_EQ(run.Fact("stillOpen"), "yes");
        }
        // Nothing that the dialog had released was touched.
        EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
    }
}

}  // namespace loops

// ---- Pictures ---------------------------------------------------------------

const long kMiB = 1024 * 1024;

// Peak resident memory of this process.
long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;

    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6)) * 1024;
    return -1;
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// A picture of the given size in a fresh temporary file, in any format
// that GDK-Pixbuf writes.
std::string WritePictureAs(int width, int height, const char *format)
{
    char path[] = "/tmp/selector-picture-XXXXXX";
    close(mkstemp(path));
    GdkPixbuf *picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x3060a0ff);
    EXPECT_TRUE(gdk_pixbuf_save(picture, path, format, nullptr, nullptr)) << format;
    g_object_unref(picture);
    return path;
}

uint32_t Crc32(const std::string &bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void AppendBigEndian(std::string *bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back((char) (value >> shift));
}

void AppendChunk(std::string *png, const char *type, const std::string &data)
{
    std::string body = type + data;
    AppendBigEndian(png, (uint32_t) data.size());
    *png += body;
    AppendBigEndian(png, Crc32(body));
}

// The zlib stream of `height` rows of `rowBytes` zero bytes, each after a
// zero filter byte, compressed a row at a time.
std::string CompressedBlankRows(int height, size_t rowBytes)
{
    GZlibCompressor *compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    std::string row(rowBytes + 1, '\0'), out;
    char buffer[65536];

    for (int y = 0; y <= height; y++) {
        bool last = y == height;
        const char *in = last ? "" : row.data();
        gsize left = last ? 0 : row.size(), read = 0, written = 0;
        GConverterResult result;
        do {
            result = g_converter_convert(G_CONVERTER(compressor), in, left, buffer, sizeof buffer,
                                         last ? G_CONVERTER_INPUT_AT_END : G_CONVERTER_NO_FLAGS,
                                         &read, &written, nullptr);
            out.append(buffer, written);
            in += read;
            left -= read;
        } while (result != G_CONVERTER_ERROR && (left > 0 || (last && result != G_CONVERTER_FINISHED)));
    }
    g_object_unref(compressor);
    return out;
}

// A black PNG of any size (one bit a pixel, so a 20,000 x 20,000 one is a
// file of about 100 KB) that decodes to width x height x 3 bytes.
std::string WriteBlankPng(int width, int height)
{
    std::string header, png = "\x89PNG\r\n\x1a\n";
    AppendBigEndian(&header, (uint32_t) width);
    AppendBigEndian(&header, (uint32_t) height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, no interlace
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "IDAT", CompressedBlankRows(height, ((size_t) width + 7) / 8));
    AppendChunk(&png, "IEND", "");

    char path[] = "/tmp/selector-picture-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_EQ(write(fd, png.data(), png.size()), (ssize_t) png.size());
    close(fd);
    return path;
}

// The width and height in the dialog's _NET_WM_ICON, which is what a
// window manager shows, or "none".
std::string WindowManagerIcon()
{
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string size = "none";

    if (XGetWindowProperty(display, DialogXid(), XInternAtom(display, "_NET_WM_ICON", False), 0,
                           2, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 2)
        size = SizeText((int) ((long *) data)[0], (int) ((long *) data)[1]);
    if (data)
        XFree(data);
    return size;
}

std::string PixbufSize(GdkPixbuf *picture)
{
    return picture ? SizeText(gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture))
                   : "none";
}

// Opens one dialog with the two pictures and reports what became of them:
// the icon and banner sizes, whether the window still holds OK, and the
// child's peak memory.
Transcript ShowPictures(const std::string &icon, const std::string &banner)
{
    return RunChild([&icon, &banner] {
        alarm(40);  // a picture that blocks must not hang the suite
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        GtkWidget *window = Widget("screenSelectorWindow");
                        GtkImage *image = GTK_IMAGE(Widget("bannerImage"));
                        GtkWidget *ok = Widget("playButton");
                        int x = 0, y = 0;
                        Fact("icon", PixbufSize(gtk_window_get_icon(GTK_WINDOW(window))));
                        Fact("wmIcon", WindowManagerIcon());
                        Fact("banner", PixbufSize(gtk_image_get_storage_type(image) ==
                                                          GTK_IMAGE_PIXBUF
                                                      ? gtk_image_get_pixbuf(image)
                                                      : nullptr));
                        Fact("windowHeight", std::to_string(window->allocation.height));
                        gtk_widget_translate_coordinates(ok, window, 0, ok->allocation.height,
                                                         &x, &y);
                        Fact("okInside", y <= window->allocation.height ? "yes" : "no");
                        Click("playButton");
                    }) },
                  30);
        OpenDialog(lib, "Pictures", icon, banner);
        Fact("peak", std::to_string(PeakResidentBytes()));
    });
}

// A numeric fact; one that is missing counts as more than any bound.
long NumberFact(const Transcript &run, const std::string &key)
{
    const std::string text = run.Fact(key);
    char *end = nullptr;
    long number = strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' ? number : LONG_MAX;
}

void ExpectDialogEndedWithOK(const Transcript &run)
{
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.output, PreloadedTypeLines());
    // No toolkit warning about the pictures.
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
}

// Far below the 1.2 GB that a 20,000 x 20,000 picture decodes to, far
// above what a dialog needs (the address sanitizer's own memory included).
const long kPeakBound = 300 * kMiB;

struct PictureCase {
    const char *name;
    std::function<std::string()> write;  // the file, written in the parent
    const char *shown;                   // size shown, "none" for none
};

// The banner is 576 pixels wide unless it would then be taller than 240,
// when it is fitted within 576 x 240; the dialog keeps its 640 pixels and
// OK stays inside it.
TEST(HostileHost, BannerOfAnySizeFitsTheDialog)
{
    const std::vector<PictureCase> cases = {
        { "1152 x 300", [] { return WritePicture(1152, 300); }, "576x150" },
        { "288 x 100", [] { return WritePicture(288, 100); }, "576x200" },
        { "576 x 240", [] { return WritePicture(576, 240); }, "576x240" },
        { "2000 x 1", [] { return WritePicture(2000, 1); }, "576x1" },
        { "1 x 2,000", [] { return WritePicture(1, 2000); }, "1x240" },
        { "1 x 40", [] { return WritePicture(1, 40); }, "6x240" },
        { "portrait 300 x 1,000", [] { return WritePicture(300, 1000); }, "72x240" },
        { "JPEG 1152 x 300", [] { return WritePictureAs(1152, 300, "jpeg"); }, "576x150" },
        { "BMP 1152 x 300", [] { return WritePictureAs(1152, 300, "bmp"); }, "576x150" },
        { "TIFF 1152 x 300: not a plain picture format", [] {
              return WritePictureAs(1152, 300, "tiff");
          }, "none" },
        { "4096 x 4096, as many pixels as are taken", [] { return WriteBlankPng(4096, 4096); },
          "240x240" },
        { "4097 x 4096", [] { return WriteBlankPng(4097, 4096); }, "none" },
        { "20,000 x 20,000", [] { return WriteBlankPng(20000, 20000); }, "none" },
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string banner = c.write();
        Transcript run = ShowPictures("", banner);
        unlink(banner.c_str());
        ExpectDialogEndedWithOK(run);
        EXPECT_EQ(run.Fact("banner"), c.shown);
        EXPECT_LE(NumberFact(run, "windowHeight"), 640);
        EXPECT_EQ(run.Fact("okInside"), "yes");
        EXPECT_LT(NumberFact(run, "peak"), kPeakBound);
        printf("banner %s: peak resident memory %ld MiB\n", c.name, NumberFact(run, "peak") / kMiB);
    }
}

// The icon is fitted within 256 x 256, never scaled up; the window manager
// gets the same.
TEST(HostileHost, IconOfAnySizeIsLoadedAtABoundedSize)
{
    const std::vector<PictureCase> cases = {
        { "48 x 48", [] { return WritePicture(48, 48); }, "48x48" },
        { "512 x 512", [] { return WritePicture(512, 512); }, "256x256" },
        { "1024 x 512", [] { return WritePicture(1024, 512); }, "256x128" },
        { "40,000 x 10", [] { return WritePicture(40000, 10); }, "256x1" },
        { "20,000 x 20,000", [] { return WriteBlankPng(20000, 20000); }, "none" },
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string icon = c.write();
        Transcript run = ShowPictures(icon, "");
        unlink(icon.c_str());
        ExpectDialogEndedWithOK(run);
        EXPECT_EQ(run.Fact("icon"), c.shown);
        EXPECT_EQ(run.Fact("wmIcon"), c.shown);
        EXPECT_LT(NumberFact(run, "peak"), kPeakBound);
        printf("icon %s: peak resident memory %ld MiB\n", c.name, NumberFact(run, "peak") / kMiB);
    }
}

// A path that names no regular file is a missing picture, whatever it names:
// nothing blocks, nothing is read from a device, nothing is printed.
TEST(HostileHost, PathsThatAreNotRegularFilesAreMissingPictures)
{
    char directory[] = "/tmp/selector-paths-XXXXXX";
    ASSERT_TRUE(mkdtemp(directory));
    std::string fifo = std::string(directory) + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A terminal that nobody writes to: reading it waits for ever.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string pty = ptsname(terminal);

    const std::vector<std::pair<const char *, std::string>> paths = {
        { "FIFO", fifo },
        { "directory", directory },
        { "/dev/zero", "/dev/zero" },
        { "terminal", pty },
        { "missing file", std::string(directory) + "/missing.png" },
    };
    for (const auto &path : paths) {
        for (bool asIcon : { true, false }) {
            SCOPED_TRACE(std::string(path.first) + (asIcon ? " as the icon" : " as the banner"));
            Transcript run = ShowPictures(asIcon ? path.second : "", asIcon ? "" : path.second);
            ExpectDialogEndedWithOK(run);
            EXPECT_EQ(run.Fact("icon"), "none");
            EXPECT_EQ(run.Fact("banner"), "none");
        }
    }
    close(terminal);
    unlink(fifo.c_str());
    rmdir(directory);
}

}  // namespace
