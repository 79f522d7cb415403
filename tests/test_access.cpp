// The dialog for everyone: keys sent through the X server, what a screen
// reader reads through ATK, the input list's focus column as drawn, the
// window on a 1024 x 600 screen, and the labels in the player's language.
#include "rig.h"

#include <gtest/gtest.h>  // before X11, whose macros clash with it

#include <fcntl.h>
#include <libintl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sstream>

namespace {

// The order gives the list rows: 800 x 600, the current one, is row 1, and one Down from it
// reaches 1024 x 768 in row 2.
const std::vector<VelquinResolution> kResolutions = {
    { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 720 }, { 1920, 1080 },
};
const std::vector<Axis> kAxes = {
    { "Horizontal", "a", "left" }, { "Vertical", "w", "up" }, { "Jump", "space", "" },
};

// Called inside the child, so what a test changes afterwards does not reach the next one. The
// current resolution and quality are both row 1, which leaves room to move up as well as down.
void UsualHost()
{
    host.resolutions = kResolutions;
    host.currentWidth = 800;
    host.currentHeight = 600;
    host.windowed = false;
    host.qualityNames = { "Low", "Medium", "High" };
    host.currentQuality = 1;
    host.axes = kAxes;
}

// A step that never ends: the dialog has to end by itself, or the script's
// time-out ends the child with status 3.
bool UntilTheDialogEnds()
{
    return false;
}

// Keys through the X server, into the dialog.  Without a window manager
// the keyboard focus follows the pointer, so the pointer goes onto the
// dialog's border first.
void SendKeys(const std::string &keys)
{
    GtkWidget *window = Widget("screenSelectorWindow");
    int x = 0, y = 0;

    gdk_window_get_origin(window->window, &x, &y);
    Xdotool("mousemove " + std::to_string(x + 3) + " " + std::to_string(y + 3) +
            " key --delay 60 " + keys);
}

void ShowPage(int page)
{
    // Page 0 holds the resolution and quality lists, page 1 the input list.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("notebook1")), page);
}

bool HasFocus(const char *id)
{
    // True only while the window has the keyboard focus as well, not merely when the widget is the
    // window's focus widget.
    return GTK_WIDGET_HAS_FOCUS(Widget(id));
}

// The Windowed caption belongs to a check button, which is a GtkButton, so buttons are asked for
// their own label. The fallback text makes a wrong widget show up in the comparison.
std::string LabelText(const char *id)
{
    GtkWidget *widget = Widget(id);
    if (GTK_IS_BUTTON(widget))
        return gtk_button_get_label(GTK_BUTTON(widget));
    return GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "<not a label>";
}

// ---- Keys ------------------------------------------------------------------

TEST(Keys, EscapeCancelsAndReturnPressesOkWhereItMeansNothingElse)
{
    // Cancelled and Ok are brought about by the keys alone. With StaysOpen the keys must not end
    // the dialog, and the script presses OK afterwards.
    enum Ending { Cancelled, Ok, StaysOpen };
    struct Case {
        const char *what;
        int page;
        const char *focus;  // null: where the dialog puts it when it opens
        const char *keys;
        Ending ending;
        // An empty list means that the call must not be made at all. A resolution reads "width
        // height windowed", so "800 600 1" is the current one with the box ticked.
        Lines resolution, quality, configure;  // the host calls
    };
    // The lists start at row 1, so Down gives 1024 x 768 and Up gives quality 0. Where the quality
    // is not touched no quality call is expected, while OK reports the resolution even if it is
    // unchanged.
    const Case cases[] = {
        { "Escape as the dialog opens", 0, nullptr, "Escape", Cancelled, {}, {}, {} },
        { "Escape in a list", 0, "resolutionList", "Down Escape", Cancelled, {}, {}, {} },
        { "Escape in the input list", 1, "inputList", "Escape", Cancelled, {}, {}, {} },
        { "Escape on OK", 0, "playButton", "Escape", Cancelled, {}, {}, {} },
        { "Return as the dialog opens", 0, nullptr, "Return", Ok, { "800 600 0" }, {}, {} },
        { "keypad Enter as the dialog opens", 0, nullptr, "KP_Enter", Ok, { "800 600 0" }, {}, {} },
        { "Return on the Windowed box presses OK and leaves the box", 0,
          "windowedCheckbutton", "Return", Ok, { "800 600 0" }, {}, {} },
        { "Space on the Windowed box still ticks it", 0, "windowedCheckbutton",
          "space Return", Ok, { "800 600 1" }, {}, {} },
        { "Return after choosing a resolution", 0, "resolutionList", "Down Return", Ok,
          { "1024 768 0" }, {}, {} },
        { "Return after choosing a quality level", 0, "qualityList", "Up Return", Ok,
          { "800 600 0" }, { "0" }, {} },
        { "Return on Cancel is Cancel", 0, "quitButton", "Return", Cancelled, {}, {}, {} },
        { "Return in the input list rebinds, the dialog stays", 1, "inputList", "Down Down Return",
          StaysOpen, { "800 600 0" }, {}, { "1 0" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Transcript run = RunChild([&c] {
            UsualHost();
            // Static, so that the callback and the waiting step can both reach it without a
            // capture. It starts false for each case, since only that case's child sets it.
            static bool configured;
            host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
                configured = true;
                return 0;
            };
            Library lib = OpenLibrary();
            RegisterHost(lib);
            // For Cancelled and Ok the third step never comes true: either the keys end the dialog
            // or the script times out with status 3. Only StaysOpen gets to the last step, once
            // the host has been asked to rebind.
            RunScript({ WaitForDialog(), Do([&c] {
                            ShowPage(c.page);
                            if (c.focus)
                                gtk_widget_grab_focus(Widget(c.focus));
                            SendKeys(c.keys);
                        }),
                        c.ending == StaysOpen ? Step([] { return configured; })
                                              : Step(UntilTheDialogEnds),
                        Do([] {
                            Fact("stayedOpen", "yes");
                            Click("playButton");
                        }) });
            OpenDialog(lib);
        });
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.Fact("timeout");
        // A cancelled dialog leaves no Result line, although the child still ends with status 0.
        // The status alone therefore cannot tell the two endings apart.
        EXPECT_EQ(run.CallsOf("Result"), c.ending == Cancelled ? Lines{} : Lines{ "1" });
        // Tells an OK pressed by the keys from the one that the script clicks, as both give Result
        // 1.
        EXPECT_EQ(run.HasFact("stayedOpen"), c.ending == StaysOpen);
        EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
        EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
        EXPECT_EQ(run.CallsOf("ConfigureAxis"), c.configure);
    }
}

// ---- Screen readers ------------------------------------------------------------

std::string Name(AtkObject *object)
{
    // A missing object and a missing name read the same in the report, as visible text and not as
    // an empty string.
    const char *name = object ? atk_object_get_name(object) : nullptr;
    return name ? name : "<none>";
}

// The names of the objects that `object` has the relation `type` with.
std::string RelatedNames(AtkObject *object, AtkRelationType type)
{
    // The set is a new reference, but the relation and its targets belong to it, so they are read
    // before the set is released.
    AtkRelationSet *relations = atk_object_ref_relation_set(object);
    AtkRelation *relation = atk_relation_set_get_relation_by_type(relations, type);
    std::string names;

    if (relation) {
        GPtrArray *targets = atk_relation_get_target(relation);
        // Several targets are joined with "|". Without the relation the result is empty, which is
        // why the expected report has "described by: ]" for two of the lists.
        for (guint i = 0; i < targets->len; i++)
            names += (names.empty() ? "" : "|") + Name(ATK_OBJECT(g_ptr_array_index(targets, i)));
    }
    g_object_unref(relations);
    return names;
}

bool Related(AtkObject *from, AtkRelationType type, AtkObject *to)
{
    // Compares the objects themselves, not their names: another label with the same text would not
    // count.
    AtkRelationSet *relations = atk_object_ref_relation_set(from);
    AtkRelation *relation = atk_relation_set_get_relation_by_type(relations, type);
    bool found = false;

    if (relation) {
        GPtrArray *targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; i++)
            found = found || g_ptr_array_index(targets, i) == to;
    }
    g_object_unref(relations);
    return found;
}

// Walks the accessible tree from the window down, as a screen reader does,
// and reports every table: its name, its description, the names of the
// objects that label and describe it, and whether those point back.
void ReportTables(AtkObject *object, std::string *report)
{
    if (atk_object_get_role(object) == ATK_ROLE_TABLE) {
        AtkRelationSet *relations = atk_object_ref_relation_set(object);
        AtkRelation *labelledBy =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
        AtkRelation *describedBy =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY);
        // Stays true when a relation is absent, so a list without a description is not marked. One
        // target that does not point back is enough to add "one-way".
        bool backwards = true;
        if (labelledBy) {
            GPtrArray *targets = atk_relation_get_target(labelledBy);
            for (guint i = 0; i < targets->len; i++)
                backwards = backwards && Related(ATK_OBJECT(g_ptr_array_index(targets, i)),
                                                 ATK_RELATION_LABEL_FOR, object);
        }
        if (describedBy) {
            GPtrArray *targets = atk_relation_get_target(describedBy);
            for (guint i = 0; i < targets->len; i++)
                backwards = backwards && Related(ATK_OBJECT(g_ptr_array_index(targets, i)),
                                                 ATK_RELATION_DESCRIPTION_FOR, object);
        }
        g_object_unref(relations);
        const char *description = atk_object_get_description(object);
        *report += "[" + Name(object) + "; described: " + (description ? description : "<none>") +
                   "; labelled by: " + RelatedNames(object, ATK_RELATION_LABELLED_BY) +
                   "; described by: " + RelatedNames(object, ATK_RELATION_DESCRIBED_BY) +
                   (backwards ? "" : "; one-way") + "]";
        return;  // its cells are of no interest here
    }
    // A child may be null, and one that is handed out is a new reference, released once its whole
    // subtree has been reported.
    for (gint i = 0; i < atk_object_get_n_accessible_children(object); i++) {
        AtkObject *child = atk_object_ref_accessible_child(object, i);
        if (child) {
            ReportTables(child, report);
            g_object_unref(child);
        }
    }
}

TEST(ScreenReaders, ListsAreNamedLabelledAndDescribedByWhatStandsForThem)
{
    Transcript run = RunChild([] {
        // The toolkit's accessibility module, as a desktop with a screen
        // reader loads it.
        setenv("GTK_MODULES", "gail", 1);
        UsualHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        AtkObject *window = gtk_widget_get_accessible(Widget("screenSelectorWindow"));
                        // With the accessibility module loaded, a widget's accessible is a
                        // GtkAccessible. Reporting this apart tells a missing module from a list
                        // that is wrongly named.
                        Fact("module", GTK_IS_ACCESSIBLE(window) ? "loaded" : "missing");
                        std::string tables;
                        ReportTables(window, &tables);
                        Fact("tables", tables);
                        Click("playButton");
                    }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.Fact("module"), "loaded") << "libgail-common for this architecture is needed";
    // The tables come in the order of the walk. The hint under the input list has to arrive both
    // ways, as the description text and through the relation to its label.
    EXPECT_EQ(run.Fact("tables"),
              "[Screen resolution; described: <none>; labelled by: Screen resolution; "
              "described by: ]"
              "[Graphics Quality; described: <none>; labelled by: Graphics Quality; "
              "described by: ]"
              "[Input; described: Double-click an entry to change it.; labelled by: Input; "
              "described by: Double-click an entry to change it.]");
}

// A host may hand over a layout of its own: without the buttons and labels
// that the library looks for, or with their ids on widgets of another
// class, the dialog still opens and works, and nothing is complained of.
TEST(ForeignLayout, MissingOrMisplacedWidgetsAreLeftOut)
{
    Transcript run = RunChild([] {
        // Has to be set before the library starts the toolkit, which reads GTK_MODULES at
        // start-up.
        setenv("GTK_MODULES", "gail", 1);
        UsualHost();
        Library lib = OpenLibrary();
        // Static, because the library is given a pointer into this text and the text must outlive
        // the lambda's steps and the dialog.
        static std::string text = *lib.ui;
        // Applied in this order. The last three swap two ids by way of a third: qualityLabel
        // becomes swapped, hbox1 becomes qualityLabel, swapped becomes hbox1. Renaming directly
        // would give two widgets the same id for a while, and the next search could hit the wrong
        // one.
        const std::vector<std::pair<std::string, std::string>> renames = {
            { "\"quitButton\"", "\"cancelButton\"" },
            { "\"playButton\"", "\"okButton\"" },
            { "\"screenResolutionLabel\"", "\"resolutionCaption\"" },
            { "\"doubleclickLabel\"", "\"hint\"" },
            // The quality list's label id on the button row, and back.
            { "\"qualityLabel\"", "\"swapped\"" },
            { "\"hbox1\"", "\"qualityLabel\"" },
            { "\"swapped\"", "\"hbox1\"" },
        };
        for (const auto &[from, to] : renames) {
            // The names carry their quotes, so only a whole id attribute matches, not a longer id
            // that begins alike. The replacement starts 3 characters on, after "id=".
            size_t at = text.find("id=" + from);
            if (at == std::string::npos) {
                // A layout that no longer has the id ends the child with status 2; otherwise the
                // test would pass without having renamed anything.
                Fact("error", "no id " + from);
                exit(2);
            }
            text.replace(at + 3, from.size(), to);
        }
        *lib.ui = text.c_str();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        Fact("resolutionName",
                             Name(gtk_widget_get_accessible(Widget("resolutionList"))));
                        Fact("qualityName", Name(gtk_widget_get_accessible(Widget("qualityList"))));
                        Fact("inputName", Name(gtk_widget_get_accessible(Widget("inputList"))));
                        // The library finds neither of its buttons under the old ids, so these
                        // keys must leave the dialog open. The later steps could not be completed
                        // if it closed.
                        SendKeys("Return Escape");
                        // From row 1, Down leads to row 2. The next step waits for that row before
                        // OK is clicked, because the keys are handled only after this step has
                        // returned.
                        gtk_widget_grab_focus(Widget("resolutionList"));
                        SendKeys("Down Return");
                    }),
                    [] { return CursorRow(View("resolutionList")) == 2; },
                    Do([] { Click("okButton"); }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("error") << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "1024 768 0" });
    // The resolution label is gone and the quality label's id sits on a box, so neither list gets
    // a name. The input label was not renamed and still names its list.
    EXPECT_EQ(run.Fact("resolutionName"), "<none>");
    EXPECT_EQ(run.Fact("qualityName"), "<none>");
    EXPECT_EQ(run.Fact("inputName"), "Input");
    // The toolkit's complaints go to standard error, so calls made on a missing widget or on one
    // of the wrong class would show up here.
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
}

// ---- The input list's focus column ----------------------------------------------

struct Rgb {
    // Channels run from 0 to 255. PixelAt returns -1 in all three when the pixel cannot be read,
    // which equals no real colour.
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb PixelAt(GdkWindow *window, int x, int y)
{
    GdkPixbuf *pixel = gdk_pixbuf_get_from_drawable(nullptr, window, gdk_drawable_get_colormap(window),
                                                    x, y, 0, 0, 1, 1);
    if (!pixel)
        return { -1, -1, -1 };
    const guchar *p = gdk_pixbuf_get_pixels(pixel);
    // Copied out first, as the bytes belong to the pixbuf that is released next.
    Rgb rgb{ p[0], p[1], p[2] };
    g_object_unref(pixel);
    return rgb;
}

// "ROW:COLUMNS": the cursor row, and the columns whose cell in it is framed
// as drawn on screen: the left frame line, one pixel in, at half the row's
// height, in the colour of the row's text (selected or not).  GTK's own
// focus line round the whole row is at the row's very edge.
std::string FramedColumns()
{
    GtkTreeView *view = View("inputList");
    GtkWidget *widget = GTK_WIDGET(view);
    GdkWindow *bin = gtk_tree_view_get_bin_window(view);
    GtkTreePath *cursor = nullptr;
    std::string framed;

    // Carries out pending redraws and waits until the X server has handled them. Without both, the
    // pixels read below could still show the frame where it was before.
    gdk_window_process_all_updates();
    gdk_flush();
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    if (!cursor)
        return "<no cursor>";
    // The text colour differs between a selected and a plain row, and the frame is compared with
    // the one in use.
    bool selected = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(view), cursor);
    const GdkColor &text = widget->style->text[selected ? GTK_STATE_SELECTED : GTK_STATE_NORMAL];
    // GdkColor has 16 bits per channel and the pixel 8, so 65535 becomes 255.
    Rgb frame{ text.red >> 8, text.green >> 8, text.blue >> 8 };
    for (int column = 0; column < 3; column++) {
        GdkRectangle cell;
        // The background area, not the cell area: it includes the spacing around the content, and
        // the frame is measured from its edge.
        gtk_tree_view_get_background_area(view, cursor, gtk_tree_view_get_column(view, column), &cell);
        if (PixelAt(bin, cell.x + 1, cell.y + cell.height / 2) == frame)
            framed += (framed.empty() ? "" : ",") + std::to_string(column);
    }
    // With the cursor in row 1, "1:2" means that the third column is framed, and "1:" that none
    // is.
    framed = std::to_string(gtk_tree_path_get_indices(cursor)[0]) + ":" + framed;
    gtk_tree_path_free(cursor);
    return framed;
}

// Steps that wait until the input list's cursor is at `row` and its focus
// column at `column` (-1: none), then report what is framed as `key`.
std::vector<Step> ReportWhenCursorAt(int row, int column, const std::string &key)
{
    // The steps come as a list, so that a caller can append them to a longer script. If the cursor
    // never gets there, the first one runs into the time-out and the fact is not reported.
    return { [row, column] {
                GtkTreePath *path = nullptr;
                GtkTreeViewColumn *focus = nullptr;
                gtk_tree_view_get_cursor(View("inputList"), &path, &focus);
                // Without a cursor the path is null and the row counts as -1, which matches no row
                // asked for here.
                int at = path ? gtk_tree_path_get_indices(path)[0] : -1;
                if (path)
                    gtk_tree_path_free(path);
                return at == row &&
                       focus == (column < 0 ? nullptr : gtk_tree_view_get_column(View("inputList"), column));
            },
             Do([key] { Fact(key, FramedColumns()); }) };
}

TEST(FocusColumn, TheCursorsCellInTheFocusColumnIsFramedWhileTheListHasFocus)
{
    Transcript run = RunChild([] {
        UsualHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        std::vector<Step> steps = { WaitForDialog(), Do([] {
                                        ShowPage(1);
                                        // Onto the tab, then into the list.
                                        gtk_widget_grab_focus(Widget("notebook1"));
                                        SendKeys("Tab");
                                    }),
                                    [] { return HasFocus("inputList"); } };
        auto add = [&steps](std::vector<Step> more) {
            steps.insert(steps.end(), more.begin(), more.end());
        };
        // After keys that move the cursor, the script waits for the place they must lead to. Only
        // then is the drawing looked at, so the picture is not read too early.
        add(ReportWhenCursorAt(0, 0, "entered"));
        add({ Do([] { SendKeys("Right"); }) });
        add(ReportWhenCursorAt(0, 1, "right"));
        // The first Down only selects the cursor's row.
        add({ Do([] { SendKeys("Right Down Down"); }) });
        // From row 0, column 1: Right goes to column 2, the first Down selects row 0 and the
        // second goes to row 1.
        add(ReportWhenCursorAt(1, 2, "rightDown"));
        add({ Do([] { SendKeys("Left Left"); }) });
        add(ReportWhenCursorAt(1, 0, "leftLeft"));
        // Right moves from column 0 to column 1 just before Tab takes the focus out of the list.
        // The column has to be remembered for the frame to come back in the same place.
        add({ Do([] { SendKeys("Right Tab"); }), [] { return !HasFocus("inputList"); },
              Do([] { Fact("away", FramedColumns()); }),
              Do([] { gtk_widget_grab_focus(Widget("inputList")); }),
              [] { return HasFocus("inputList"); }, Do([] { Fact("back", FramedColumns()); }),
              Do([] { Click("playButton"); }) });
        RunScript(steps);
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.Fact("entered"), "0:0");
    EXPECT_EQ(run.Fact("right"), "0:1");
    EXPECT_EQ(run.Fact("rightDown"), "1:2");
    EXPECT_EQ(run.Fact("leftLeft"), "1:0");
    // The cursor keeps its row while the focus is elsewhere; only the frame goes.
    EXPECT_EQ(run.Fact("away"), "1:");
    EXPECT_EQ(run.Fact("back"), "1:1");
}

// ---- Window size ------------------------------------------------------------------

// A private X server of its own size for the cases of one test.
class SmallScreen : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture. A failed assertion here returns early and
    // leaves the display name empty, which the test checks before it does anything else.
    static void SetUpTestSuite()
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        server = fork();
        if (server == 0) {
            close(ready[0]);
            // The pipe's writing end stays open across exec, so the server can be told its number
            // and write the display to it.
            std::string fd = std::to_string(ready[1]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x600x24",
                   "-nolisten", "tcp", "-noreset", (char *) nullptr);
            // Reached only if Xvfb could not be started. _exit skips the exit handlers and
            // buffered output that the fork copied from the test program.
            _exit(127);
        }
        // The parent must give up its own writing end. Otherwise the read below would wait for
        // ever if the server ended without writing, as the pipe would never report its end.
        close(ready[1]);
        char number[32] = "";
        // One byte is held back and the array starts zeroed, so the text is always terminated.
        ssize_t n = read(ready[0], number, sizeof number - 1);
        close(ready[0]);
        ASSERT_GT(n, 0) << "Xvfb did not start";
        // Cut at the line end: "7" and a newline give ":7".
        display = ":" + std::string(number, strcspn(number, "\n"));
    }
    static void TearDownTestSuite()
    {
        // The check matters because kill takes -1, the value before a server is started, as every
        // process it may signal. Waiting afterwards leaves no zombie behind.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    static pid_t server;
    static std::string display;
};
pid_t SmallScreen::server = -1;
std::string SmallScreen::display;

// Format 32 takes an array of long, even where a long has 64 bits. An empty list deletes the
// property: the cases share one server, and a value from the case before would otherwise stay.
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
    int x = 0, y = 0;
    gdk_window_get_origin(widget->window, &x, &y);
    // Only a toplevel's GdkWindow starts where the widget does. The buttons draw on the window of
    // a parent, so their allocation is added.
    if (!GTK_IS_WINDOW(widget)) {
        x += widget->allocation.x;
        y += widget->allocation.y;
    }
    return std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(widget->allocation.width) + "," +
           std::to_string(widget->allocation.height);
}

// Text that is not four numbers counts as outside. Edges may touch: "0,32,1024,568" lies within an
// area of the same numbers, but with y at 31 it would not.
bool Inside(const std::string &rect, const GdkRectangle &area)
{
    int x, y, w, h;
    if (sscanf(rect.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
        return false;
    return w > 0 && h > 0 && x >= area.x && y >= area.y && x + w <= area.x + area.width &&
           y + h <= area.y + area.height;
}

std::string WriteGtkrc(const std::string &text)
{
    char path[] = "/tmp/selector-gtkrc-XXXXXX";
    int fd = mkstemp(path);
    ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    // mkstemp has filled in the name by now. An incomplete write gives an empty path; the caller
    // removes the file.
    return written == (ssize_t) text.size() ? path : "";
}

TEST_F(SmallScreen, TheWindowOpensWithinTheWorkAreaWithOkAndCancelOnScreen)
{
    ASSERT_FALSE(display.empty());
    struct Case {
        const char *what;
        std::vector<long> workArea;  // _NET_WORKAREA, four values per desktop
        long desktop;                // _NET_CURRENT_DESKTOP, -1 for none
        GdkRectangle area;           // where the window must be
        int bannerHeight;            // of a 576-pixel-wide banner
        const char *gtkrc;
    };
    // Four values belong to one desktop, so desktop 1 in the third case has the second four: 100,
    // 0, 924, 420. Two values are no complete area, and the whole screen is expected. Desktop 5
    // has no values of its own, and the first area is expected instead.
    const Case cases[] = {
        { "no window manager: the whole screen", {}, -1, { 0, 0, 1024, 600 }, 150, "" },
        { "a panel at the top", { 0, 32, 1024, 568 }, 0, { 0, 32, 1024, 568 }, 150, "" },
        { "the current desktop's work area", { 0, 0, 1024, 600, 100, 0, 924, 420 }, 1,
          { 100, 0, 924, 420 }, 150, "" },
        { "a banner taller than the screen", {}, -1, { 0, 0, 1024, 600 }, 900, "" },
        { "a narrow work area", { 0, 0, 420, 600 }, 0, { 0, 0, 420, 600 }, 150, "" },
        { "a large font", {}, -1, { 0, 0, 1024, 600 }, 150, "gtk-font-name = \"Sans 16\"\n" },
        // What a window manager should not say is not taken at its word.
        { "a work area off the monitor", { 2000, 0, 500, 500 }, 0, { 0, 0, 1024, 600 }, 150, "" },
        { "a work area cut short", { 0, 32 }, 0, { 0, 0, 1024, 600 }, 150, "" },
        { "a desktop without a work area", { 0, 32, 1024, 568 }, 5, { 0, 32, 1024, 568 }, 150, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string banner = WritePicture(576, c.bannerHeight);
        std::string gtkrc = WriteGtkrc(c.gtkrc);
        Transcript run = RunChild([&] {
            // Changed in the child only, so the test program and later tests keep their own
            // display.
            setenv("DISPLAY", display.c_str(), 1);
            // Replaces the toolkit's usual list of style files, so the font settings of the person
            // running the tests do not change the sizes. Most cases give an empty file.
            setenv("GTK2_RC_FILES", gtkrc.c_str(), 1);
            // Left open: the last client to leave would reset the server,
            // and with it the root window's properties.
            Display *x = XOpenDisplay(display.c_str());
            SetRootProperty(x, "_NET_WORKAREA", c.workArea);
            SetRootProperty(x, "_NET_CURRENT_DESKTOP",
                            c.desktop < 0 ? std::vector<long>{} : std::vector<long>{ c.desktop });
            // Waits until the server has taken in both properties, so that they are in place
            // before the dialog opens on its other connection.
            XSync(x, False);

            UsualHost();
            // Forty entries, from 640 x 480 to 1264 x 831, are more than the list can show on this
            // screen. It has to scroll, and its height can give way when the window is fitted.
            host.resolutions.clear();
            for (int i = 0; i < 40; i++)
                host.resolutions.push_back({ 640 + 16 * i, 480 + 9 * i });
            Library lib = OpenLibrary();
            RegisterHost(lib);
            RunScript({ WaitForDialog(), Do([] {
                            Fact("window", RootRect(Widget("screenSelectorWindow")));
                            Fact("ok", RootRect(Widget("playButton")));
                            Fact("cancel", RootRect(Widget("quitButton")));
                            // The adjustment counts in pixels: upper is the height of all rows and
                            // page_size the part in view. With 100 of 800 in view, 100 * 40 / 800
                            // makes 5 rows, just above the 4 that are asked for.
                            GtkAdjustment *scroll = gtk_scrolled_window_get_vadjustment(
                                GTK_SCROLLED_WINDOW(Widget("scrolledwindow1")));
                            Fact("listScrolls", scroll->upper > scroll->page_size ? "yes" : "no");
                            // Rows of the resolution list on screen: still a list.
                            Fact("rowsShown", std::to_string((int) (scroll->page_size * 40 / scroll->upper)));
                            Click("playButton");
                        }) });
            OpenDialog(lib, "Test Game", "", banner);
            XCloseDisplay(x);
        });
        // Removed before the first assertion, since a failed ASSERT leaves the test at once.
        unlink(banner.c_str());
        unlink(gtkrc.c_str());
        ASSERT_EQ(run.status, 0) << run.Fact("timeout") << run.errors;
        EXPECT_TRUE(Inside(run.Fact("window"), c.area)) << run.Fact("window");
        EXPECT_TRUE(Inside(run.Fact("ok"), c.area)) << run.Fact("ok");
        EXPECT_TRUE(Inside(run.Fact("cancel"), c.area)) << run.Fact("cancel");
        EXPECT_EQ(run.Fact("listScrolls"), "yes");
        EXPECT_GE(atoi(run.Fact("rowsShown").c_str()), 4) << run.Fact("rowsShown");
    }
}

// On a screen with room for it the window keeps the layout's size and
// place: centred, 640 high.
TEST(WindowSize, AWindowThatFitsIsLeftAsTheLayoutMakesIt)
{
    std::string banner = WritePicture(576, 150);
    Transcript run = RunChild([&banner] {
        UsualHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        GtkWidget *window = Widget("screenSelectorWindow");
                        int x = 0, y = 0;
                        gdk_window_get_origin(window->window, &x, &y);
                        GdkScreen *screen = gtk_widget_get_screen(window);
                        Fact("height", std::to_string(window->allocation.height));
                        // Both sides are doubled to avoid halves, and a difference of 1 is allowed
                        // for an odd remainder. On a screen 1280 wide, a window of 577 at x = 351
                        // gives 702 + 577 = 1279, which is centred.
                        Fact("centred", std::abs(2 * x + window->allocation.width -
                                                 gdk_screen_get_width(screen)) <= 1 &&
                                                std::abs(2 * y + window->allocation.height -
                                                         gdk_screen_get_height(screen)) <= 1
                                            ? "yes"
                                            : "no");
                        Click("playButton");
                    }) });
        OpenDialog(lib, "Test Game", "", banner);
    });
    unlink(banner.c_str());
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("height"), "640");
    EXPECT_EQ(run.Fact("centred"), "yes");
}

// ---- The player's language ------------------------------------------------------------

// A German locale made here, without installing one on the machine.
const std::string &LocaleFolder()
{
    // Remembered for the process. The tests call this in the parent first, so the children inherit
    // the answer and a failure is reported where the test framework sees it.
    static std::string folder;
    if (folder.empty()) {
        folder = TEST_LOCALE_DIR;
        std::string made = folder + "/de_DE.UTF-8";
        struct stat info;
        // LC_CTYPE stands for the whole locale: if it is there, an earlier run has made it and
        // localedef is not run again.
        if (stat((made + "/LC_CTYPE").c_str(), &info) != 0) {
            std::string command = "mkdir -p " + folder + " && localedef -i de_DE -f UTF-8 " +
                                  made + " >/dev/null 2>&1";
            if (system(command.c_str()) != 0)
                ADD_FAILURE() << "could not make the de_DE.UTF-8 locale: " << command;
        }
    }
    return folder;
}

// The texts are joined in this order, and kEnglish and the German text of the first language test
// follow it. A label added here must be added to both at the same place.
const char *const kLabels[] = { "screenResolutionLabel", "windowedCheckbutton", "qualityLabel",
                                "graphicsLabel",         "inputLabel",          "doubleclickLabel" };

void ReportLabels()
{
    std::string texts;
    for (const char *id : kLabels)
        texts += (texts.empty() ? "" : "|") + LabelText(id);
    Fact("labels", texts);
}

// The child runs in the person's locale: `language` for LANGUAGE, and the
// German locale for LANG (gettext reads LANGUAGE only outside the C locale).
void InLanguage(const char *lang, const char *language)
{
    // glibc looks for locales in LOCPATH, so the one made above is found without being installed.
    setenv("LOCPATH", LocaleFolder().c_str(), 1);
    setenv("LANG", lang, 1);
    setenv("LANGUAGE", language, 1);
    // These two take precedence over LANG for messages, so a value from the surrounding shell
    // would undo the choice.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

void ReportLabelsAndOk(const Library &lib)
{
    RegisterHost(lib);
    RunScript({ WaitForDialog(), Do([] {
                    ReportLabels();
                    // A null argument only asks for the current domain. It is read while the
                    // dialog is up, when the library has already looked up its own texts.
                    Fact("hostDomain", textdomain(nullptr));
                    Click("playButton");
                }) });
    OpenDialog(lib);
}

// "a|b" gives two parts. An empty text between two bars is kept as a part, so the labels after it
// do not move up.
Lines Split(const std::string &joined)
{
    Lines parts;
    std::istringstream in(joined);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    return parts;
}

const char kEnglish[] = "Screen resolution|Windowed|Graphics Quality|Graphics|Input|"
                        "Double-click an entry to change it.";

TEST(Language, EveryLabelInGermanUnderLanguageDe)
{
    LocaleFolder();
    struct Case {
        const char *what, *lang, *language, *labels;
    };
    // The last case keeps the German locale but asks for a language that has no catalog. The
    // labels must then stay English and not turn German because of LANG.
    const Case cases[] = {
        { "German", "de_DE.UTF-8", "de",
          "Bildschirmauflösung|Im Fenster|Grafikqualität|Grafik|Eingabe|"
          "Doppelklicken Sie auf einen Eintrag, um ihn zu ändern." },
        // gettext ignores LANGUAGE in the C locale: the dialog as it always was.
        { "the C locale", "C", "de", kEnglish },
        { "a language without a catalog", "de_DE.UTF-8", "eo", kEnglish },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Transcript run = RunChild([&c] {
            InLanguage(c.lang, c.language);
            UsualHost();
            ReportLabelsAndOk(OpenLibrary());
        });
        ASSERT_EQ(run.status, 0) << run.errors;
        // All six labels are compared in one string, so a single one left in English fails the
        // case.
        EXPECT_EQ(run.Fact("labels"), c.labels);
        // The host's own text domain is left alone.
        EXPECT_EQ(run.Fact("hostDomain"), "messages");
    }
}

// All languages run in the same German locale: LANGUAGE alone picks the catalog, so no further
// locale has to be made.
TEST(Language, EachCatalogIsFoundForItsLanguage)
{
    LocaleFolder();
    const std::vector<std::pair<const char *, const char *>> frameLabels = {
        { "de", "Bildschirmauflösung" },       { "fr", "Résolution de l’écran" },
        { "es", "Resolución de pantalla" },    { "it", "Risoluzione dello schermo" },
        { "pt_BR", "Resolução da tela" },      { "ru", "Разрешение экрана" },
        { "pl", "Rozdzielczość ekranu" },
    };
    for (const auto &[language, expected] : frameLabels) {
        SCOPED_TRACE(language);
        // A structured binding cannot be captured by name in C++17, so the lambda takes a copy
        // under the same name.
        Transcript run = RunChild([language = language] {
            InLanguage("de_DE.UTF-8", language);
            UsualHost();
            ReportLabelsAndOk(OpenLibrary());
        });
        ASSERT_EQ(run.status, 0) << run.errors;
        const Lines labels = Split(run.Fact("labels")), english = Split(kEnglish);
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(labels.size(), english.size());
        EXPECT_EQ(labels[0], expected);
        // Every label is translated: none is left in English.
        for (size_t i = 0; i < labels.size(); i++)
            EXPECT_NE(labels[i], english[i]);
    }
}

// Returns the target path so that the copy can be made where the path is needed. A failed command
// is recorded without ending the test.
std::string CopyFile(const std::string &from, const std::string &to)
{
    std::string command = "mkdir -p \"$(dirname '" + to + "')\" && cp '" + from + "' '" + to + "'";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return to;
}

// Installed, the library finds its catalogs in share/locale of its prefix,
// relative to its own file, wherever the prefix is.
TEST(Language, AnInstalledLibraryFindsTheInstalledCatalogs)
{
    LocaleFolder();
    struct Case {
        const char *what;
        bool catalogInstalled;
        const char *frameLabel;
    };
    // The second case shows that the German text really comes from the prefix: with no catalog
    // there, the library must not pick up the one in the build folder.
    const Case cases[] = {
        { "catalog installed", true, "Bildschirmauflösung" },
        { "no catalog installed", false, "Screen resolution" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char prefix[] = "/tmp/selector-prefix-XXXXXX";
        ASSERT_TRUE(mkdtemp(prefix));
        // A copy, not a link, so that the loaded file's own path lies inside the prefix.
        std::string library = CopyFile(SELECTOR_LIBRARY, std::string(prefix) + "/" +
                                                              INSTALL_LIBDIR "/libScreenSelector.so");
        if (c.catalogInstalled)
            CopyFile(BUILT_CATALOGS "/de/LC_MESSAGES/screen-selector.mo",
                     std::string(prefix) + "/" INSTALL_LOCALEDIR "/de/LC_MESSAGES/screen-selector.mo");
        Transcript run = RunChild([&library] {
            InLanguage("de_DE.UTF-8", "de");
            UsualHost();
            // Filled in by hand because the copy has to be loaded by its path. The handle and the
            // two entry points are set here, before RegisterHost and OpenDialog are given the
            // struct.
            Library lib;
            lib.handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!lib.handle) {
                Fact("error", dlerror());
                exit(2);
            }
            lib.setup = (decltype(lib.setup)) dlsym(lib.handle, "SetupVelquinCallbacks");
            lib.load = (decltype(lib.load)) dlsym(lib.handle, "LoadScreenSelectorWindow");
            ReportLabelsAndOk(lib);
        });
        // The prefix goes before the assertion on the child's status, which could end the test and
        // leave the folder behind.
        std::string remove = std::string("rm -rf '") + prefix + "'";
        EXPECT_EQ(system(remove.c_str()), 0);
        ASSERT_EQ(run.status, 0) << run.Fact("error") << run.errors;
        const std::string labels = run.Fact("labels");
        // Only the first label, up to the first bar, is compared; it is enough to tell whether the
        // catalog was found.
        EXPECT_EQ(labels.substr(0, labels.find('|')), c.frameLabel);
    }
}

}  // namespace
