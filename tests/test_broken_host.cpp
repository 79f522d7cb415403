// A host that breaks its side of the contract: every case must end with a
// working dialog or a clear refusal, never a crash, a corrupted text or (in
// the sanitizer build) a memory error.
#include "rig.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

const std::string kBad = "\xef\xbf\xbd";  // U+FFFD, what an invalid byte shows as

// Joins column by column, not row by row: "|" parts the rows within a column and "/" parts the
// columns. One axis reads "Jump/space/" when its third text is empty; two rows would read
// "A|B/a|b/x|y".
std::string Rows(GtkTreeView *view, int columns)
{
    std::string rows = RowTexts(view, 0);
    for (int column = 1; column < columns; column++)
        rows += "/" + RowTexts(view, column);
    return rows;
}

// What the dialog shows: whole lists when short, the size and last row of a
// long one.
void ReportList(const char *name, int columns)
{
    GtkTreeView *view = View(name);
    int count = RowCount(view);
    // The selection is reported before the length check, so a long list has this fact as well.
    Fact(std::string(name) + ".selected", SelectedRows(view));
    if (count <= 20) {
        Fact(name, Rows(view, columns));
        return;
    }
    // Past 20 rows only the text after the last "|" is kept. That is the whole last row just for a
    // one-column list such as the resolutions: 100,000 of them give "100000 rows, last 100639 x
    // 484".
    std::string rows = Rows(view, columns);
    Fact(name, std::to_string(count) + " rows, last " + rows.substr(rows.rfind('|') + 1));
}

// The fact names set here are the keys that a case's `shown` map looks up, so renaming one means
// changing the table too.
void ReportDialog()
{
    GtkWindow *window = GTK_WINDOW(Widget(WINDOW_ID));
    GtkImage *banner = GTK_IMAGE(Widget(BANNER_ID));
    Fact("title", gtk_window_get_title(window));
    Fact("pictures", std::string(gtk_window_get_icon(window) ? "icon" : "no icon") +
                         (gtk_image_get_storage_type(banner) == GTK_IMAGE_EMPTY ? ", no banner"
                                                                                : ", banner"));
    ReportList(INPUT_LIST_ID, 3);
    ReportList(RESOLUTION_LIST_ID, 1);
    ReportList(QUALITY_LIST_ID, 1);
    Fact("windowed", gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(WINDOWED_BUTTON_ID)))
                         ? "ticked"
                         : "unticked");
}

// Opens one dialog for the host that `prepare` set up, with the input tab
// on screen so that every list is drawn; reports it, lets `person` act and
// reports the input list again, then presses OK.
Transcript BrokenHostDialog(const std::function<void()> &prepare, const std::string &title,
                            const std::function<void()> &person)
{
    // Icon and banner paths of 8191 bytes too: no file has such a name.
    const std::string path = "/tmp/" + std::string(8186, 'p');
    // `person` is captured by value, so the report owns its copy whenever the dialog runs it. The
    // ".after" fact exists only for a case that has a person; without one, a row must not expect
    // it.
    auto report = [person] {
        ReportDialog();
        if (person) {
            person();
            Fact(INPUT_LIST_ID ".after", Rows(View(INPUT_LIST_ID), 3));
        }
    };
    return RunOneDialog(prepare, 1, report, title, path, path);
}

// The row text the resolution list shows for an entry, so that expected facts are built from the
// same numbers as the host's data.
std::string Text(const VelquinResolution &entry)
{
    return std::to_string(entry.width) + " x " + std::to_string(entry.height);
}

// The arguments of the resolution setter for an entry with windowed unticked, hence the fixed "
// 0": many[50000] gives "50640 486 0".
std::string Handed(const VelquinResolution &entry)
{
    return std::to_string(entry.width) + " " + std::to_string(entry.height) + " 0";
}

// One row of the table. `prepare` changes the global host before the dialog opens. `shown` need
// not be complete: facts that it leaves out are not checked. `handedOver` is complete, with the
// resolution calls first and the quality calls after them.
struct BrokenCase {
    const char *what;
    std::function<void()> prepare;
    std::string title;
    std::function<void()> person;  // acts on the shown dialog, or nothing
    std::map<std::string, std::string> shown;  // facts the dialog reported
    Lines handedOver;  // every setter call
};

// 100,000 resolutions, each a size of its own.
std::vector<VelquinResolution> ManyResolutions()
{
    // The width alone makes each entry unique; the height only cycles from 480 to 486. Entry 99999
    // is 100639 x 484.
    std::vector<VelquinResolution> many;
    for (int32_t i = 0; i < 100000; i++)
        many.push_back({ 640 + i, 480 + i % 7 });
    return many;
}

const std::vector<BrokenCase> &BrokenCases()
{
    // These are static so that the lambdas below can use them without a capture, and they stand
    // before `cases` because its initializer copies them into the expected facts.
    static const std::string full(8191, 'z'), longText(8191, 'L');
    static const std::vector<VelquinResolution> many = ManyResolutions();
    static const std::vector<BrokenCase> cases = {
        { "axis buffers reloaded with no terminating zero",
          [] {
              // The first reading gets a proper axis. Activating the row calls configureAxis,
              // which swaps describeAxis for one that fills the buffers to their last byte, so
              // only the reload meets the missing terminator. The row must then show 8191 "z" in
              // each column.
              host.axes = { { "Jump", "space", "" } };
              host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
                  host.describeAxis = [](int32_t index, char *name, char *primary, char *secondary) {
                      // Other indexes write nothing, and the one-row list expected of the next
                      // case shows that an unwritten name ends the axes. Without this check each
                      // index would describe an axis.
                      if (index != 0)
                          return;
                      memset(name, 'z', VELQUIN_AXIS_TEXT_SIZE);
                      memset(primary, 'z', VELQUIN_AXIS_TEXT_SIZE);
                      memset(secondary, 'z', VELQUIN_AXIS_TEXT_SIZE);
                  };
                  return 1;
              };
          },
          "Game", [] { ActivateRow(INPUT_LIST_ID, 0, -1); },
          { { INPUT_LIST_ID, "Jump/space/" }, { INPUT_LIST_ID ".after", full + "/" + full + "/" + full } },
          { "640 480 0" } },
        { "axis buffers left unwritten",
          [] {
              // Only the name is written, so the two bindings must come out empty rather than as
              // leftover memory. After the row is activated nothing is written at all, and the row
              // is expected to keep "Fire//".
              host.describeAxis = [](int32_t index, char *name, char *, char *) {
                  if (index == 0)
                      strcpy(name, "Fire");
              };
              host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
                  host.describeAxis = [](int32_t, char *, char *, char *) {};
                  return 1;
              };
          },
          "Game", [] { ActivateRow(INPUT_LIST_ID, 0, -1); },
          { { INPUT_LIST_ID, "Fire//" }, { INPUT_LIST_ID ".after", "Fire//" } }, { "640 480 0" } },
        { "current resolution left unwritten",
          [] {
              host.resolutions = { { 1024, 768 }, { 800, 600 } };
              // The getter leaves its three outputs alone. No row may then be selected and
              // windowed stays unticked, yet OK is expected to hand over the first entry, 1024 x
              // 768.
              host.selectedResolution = [](int32_t *, int32_t *, VelquinBool *) {};
          },
          "Game", {},
          { { RESOLUTION_LIST_ID, "1024 x 768|800 x 600" }, { RESOLUTION_LIST_ID ".selected", "" },
            { "windowed", "unticked" } },
          { "1024 768 0" } },
        { "invalid UTF-8 in the title, names and bindings",
          [] {
              // Each invalid byte becomes a U+FFFD of its own: the cut-off sequence e2 82 gives
              // two, while c3 followed by "(" gives one and keeps the "(".
              host.axes = { { "Fire\xff", "a\xe2\x82", "\xc3(" } };
              host.qualityNames = { "Hi\xc3", "\xfe\xfeOK" };
          },
          "T\xff\xfeitle", {},
          { { "title", "T" + kBad + kBad + "itle" },
            { INPUT_LIST_ID, "Fire" + kBad + "/a" + kBad + kBad + "/" + kBad + "(" },
            { QUALITY_LIST_ID, "Hi" + kBad + "|" + kBad + kBad + "OK" } },
          { "640 480 0" } },
        { "texts of 8191 bytes everywhere",
          [] {
              host.axes = { { longText, longText, longText } };
              host.qualityNames = { longText, longText };
          },
          longText, [] { SetCursor(View(QUALITY_LIST_ID), 1); },
          { { "title", longText },
            { "pictures", "no icon, no banner" },
            { INPUT_LIST_ID, longText + "/" + longText + "/" + longText },
            { QUALITY_LIST_ID, longText + "|" + longText } },
          { "640 480 0", "1" } },
        { "100,000 resolutions",
          [] {
              // The dialog starts on the last row, 99999, so the selection has to be found at the
              // far end. The person then moves to row 50000, and only that one may be handed over.
              host.resolutions = many;
              host.currentWidth = many.back().width;
              host.currentHeight = many.back().height;
          },
          "Game", [] { SetCursor(View(RESOLUTION_LIST_ID), 50000); },
          { { RESOLUTION_LIST_ID, "100000 rows, last " + Text(many.back()) },
            { RESOLUTION_LIST_ID ".selected", "99999" } },
          { Handed(many[50000]) } },
        { "negative and huge widths and heights",
          [] {
              // Row 0 has the same height as the current resolution, INT_MIN, so a match on height
              // alone would select it. Row 1 is expected, where the width agrees too.
              host.resolutions = { { INT_MIN, INT_MIN }, { INT_MAX, INT_MIN }, { -1, INT_MAX } };
              host.currentWidth = INT_MAX;
              host.currentHeight = INT_MIN;
              host.windowed = true;
          },
          "Game", {},
          { { RESOLUTION_LIST_ID,
              "-2147483648 x -2147483648|2147483647 x -2147483648|-1 x 2147483647" },
            { RESOLUTION_LIST_ID ".selected", "1" } },
          { "2147483647 -2147483648 1" } },
        { "quality index INT_MIN",
          [] {
              host.qualityNames = { "Low", "High" };
              // An index outside the list, here below it and in the next case above it, must
              // select no row, and OK must then make no call to the quality setter.
              host.currentQuality = INT_MIN;
          },
          "Game", {}, { { QUALITY_LIST_ID ".selected", "" } }, { "640 480 0" } },
        { "quality index INT_MAX",
          [] {
              host.qualityNames = { "Low", "High" };
              host.currentQuality = INT_MAX;
          },
          "Game", {}, { { QUALITY_LIST_ID ".selected", "" } }, { "640 480 0" } },
    };
    return cases;
}

class BrokenData : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenData, EndsWithAWorkingDialog)
{
    const BrokenCase &c = GetParam();
    Transcript run = BrokenHostDialog(c.prepare, c.title, c.person);
    // Stops here after a crash, since the transcript of a child that was killed says nothing
    // useful about the dialog; `status` is printed as the signal.
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    for (const auto &fact : c.shown)
        EXPECT_EQ(run.Fact(fact.first), fact.second) << fact.first;
    // The two kinds of setter call are gathered one after the other, so their order relative to
    // each other is not checked, only the order within each kind.
    Lines setters = run.CallsOf("SetSelectedResolution");
    for (const std::string &level : run.CallsOf("SetSelectedQualityLevel"))
        setters.push_back(level);
    EXPECT_EQ(setters, c.handedOver);
    // Nothing the toolkit had to complain about.
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors.substr(0, 2000);
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors.substr(0, 2000);
}

// GoogleTest needs a different name for each case, so the `what` texts must still differ after
// CaseName has made names of them.
INSTANTIATE_TEST_SUITE_P(BrokenHost, BrokenData, ::testing::ValuesIn(BrokenCases()),
                         [](const auto &row) { return CaseName(row.param.what); });

// What a case put aside in the child: the library's layout text, the text
// put in its place, the display.
const char *original;
std::string broken;

// A breakage that puts `change` of the layout text in its place.
std::function<void(const Library &)>
ChangedLayout(std::function<std::string(const std::string &)> change)
{
    // The pointer put into the library refers to the buffer of `broken`, which therefore has to
    // stay unchanged until RestoreLayout has run. The old text is saved first because `change`
    // works from it.
    return [change](const Library &lib) {
        original = *lib.ui;
        broken = change(original);
        *lib.ui = broken.c_str();
    };
}

void NullLayout(const Library &lib)
{
    original = *lib.ui;
    *lib.ui = nullptr;
}

// Valid only after NullLayout or a ChangedLayout breakage in the same process, as these are what
// fill `original`.
void RestoreLayout(const Library &lib)
{
    *lib.ui = original;
}

// `refusal` is compared as a prefix, so a row may stop at "Error loading ui description: " where
// the rest is the parser's own wording.
struct RefusalCase {
    const char *what;
    std::function<void(const Library &)> breakIt;  // before the refused call
    std::function<void(const Library &)> mendIt;   // after it
    std::string refusal;                           // its line, or its start
};

const std::vector<RefusalCase> kRefusals = {
    { "an empty callback slot",
      [](const Library &lib) {
          // RegisterHost has already run by now, so this empties all eight slots again; mending is
          // simply to register once more.
          lib.setup(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      },
      [](const Library &lib) { RegisterHost(lib); },
      "Host callbacks are not set up; call SetupVelquinCallbacks first" },
    { "no layout text", NullLayout, RestoreLayout,
      "Error loading ui description: no layout text" },
    { "an empty layout text", ChangedLayout([](const std::string &) { return ""; }),
      RestoreLayout, "Error loading ui description: " },
    { "bytes that are not a layout",
      ChangedLayout([](const std::string &) { return "\xff\xfe<interface><object \x80"; }),
      RestoreLayout, "Error loading ui description: " },
    { "a required object of the wrong class",
      ChangedLayout([](const std::string &ui) {
          std::string text = ui;
          const std::string image = "class=\"GtkImage\" id=\"" BANNER_ID "\"";
          // The id stays and only the class changes, so the lookup by name succeeds and the class
          // check has to refuse. If the layout no longer spells the attributes exactly this way,
          // find returns npos and replace throws, which ends the child instead of testing an
          // unchanged layout.
          text.replace(text.find(image), image.size(), "class=\"GtkLabel\" id=\"" BANNER_ID "\"");
          return text;
      }),
      RestoreLayout,
      "Error loading ui description: no object \"" BANNER_ID "\" of class GtkImage" },
    { "no display",
      [](const Library &) {
          // Copied before unsetenv, as the string from getenv belongs to the environment. DISPLAY
          // has to be set here, because a std::string cannot be assigned from null.
          broken = getenv("DISPLAY");
          unsetenv("DISPLAY");
      },
      [](const Library &) { setenv("DISPLAY", broken.c_str(), 1); }, "Error initializing Gtk+" },
};

// A call that the library refuses leaves nothing behind that could spoil
// the next one.
class RefusedCall : public ::testing::TestWithParam<RefusalCase> {};

// Both calls run in one child process, so whatever the refused call left in the library or in GTK+
// is still there when the second dialog opens.
TEST_P(RefusedCall, IsFollowedByAWorkingDialog)
{
    const RefusalCase &c = GetParam();
    Transcript run = RunChild([&c] {
        host.resolutions = { { 800, 600 } };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        c.breakIt(lib);
        OpenDialog(lib);
        c.mendIt(lib);
        // Without a display GTK+ has no windows to list, so the fact is left out, and the check at
        // the end applies only when it was reported.
        if (gdk_display_get_default()) {
            GList *windows = gtk_window_list_toplevels();
            Fact("windowsLeft", std::to_string(g_list_length(windows)));
            // Frees the list alone; the windows in it are not owned by the caller.
            g_list_free(windows);
        }
        ShowDialogThenOK(lib, 0, {});
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    // The whole sequence is compared, so "Result 0" at its head also proves that the refused call
    // asked the host for nothing before giving up.
    EXPECT_EQ(run.calls, (Lines{ "Result 0", "GetAxisDescription 0", "GetResolutions",
                                 "GetSelectedResolution", "GetQualityLevels",
                                 "SetSelectedResolution 800 600 0", "Result 1" }));
    // The refusal's one line, then the working dialog's start-up lines.
    Lines tail(PreloadedTypeLines());
    // Ensures at least one line before the tail; otherwise the unsigned index of the refusal line
    // below would wrap around.
    ASSERT_GT(run.output.size(), tail.size());
    EXPECT_EQ(Lines(run.output.end() - tail.size(), run.output.end()), tail);
    const std::string &refusal = run.output[run.output.size() - tail.size() - 1];
    EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
    if (run.HasFact("windowsLeft")) {
        EXPECT_EQ(run.Fact("windowsLeft"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(BrokenHost, RefusedCall, ::testing::ValuesIn(kRefusals),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
