// The sample player as a person uses it: run with arguments in the suite's
// X server, driven by real key presses and clicks (xdotool), and judged by
// its exit status, its output and its settings file.
#include "rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// RunPlayer fills this. A player ended by a signal keeps status -1, which matches none of the
// codes 0, 1 and 2 that the cases expect, so a crash or a kill cannot pass for a clean end.
struct PlayerRun {
    int status = -1;  // exit status, or -1 when it did not exit by itself
    std::string out, err;
};

// Gives an empty string when the read fails, so a missing file and an empty one look alike here;
// cases that care ask Exists instead. The explicit length keeps zero bytes, which matters when
// whole PNG files are compared.
std::string ReadFile(const std::string &path)
{
    gchar *text = nullptr;
    gsize length = 0;
    std::string result;

    if (g_file_get_contents(path.c_str(), &text, &length, nullptr))
        result.assign(text, length);
    g_free(text);
    return result;
}

// A failed assertion here returns from this helper alone and marks the test as failed; the caller
// goes on with its next statement.
void WriteFile(const std::string &path, const std::string &text)
{
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text.data(), text.size(), nullptr));
}

// A fresh directory for one case's files.
std::string TempDir()
{
    gchar *dir = g_dir_make_tmp("sample-player-XXXXXX", nullptr);
    std::string path = dir ? dir : "";
    g_free(dir);
    return path;
}

// Runs the player with `args`; `drive` runs while the player is up.  A
// player still running `patience` seconds after that is killed, so a stuck
// dialog fails the case instead of hanging the suite.  `env` entries
// "NAME=value" are set for the player, a bare "NAME" is unset.
PlayerRun RunPlayer(const std::vector<std::string> &args,
                    const std::function<void()> &drive = {},
                    const std::vector<std::string> &env = {}, int patience = 60)
{
    // The output goes to files rather than pipes because it is read only after the player has
    // ended. A pipe that nobody empties could fill up and block the player.
    std::string dir = TempDir();
    std::string outPath = dir + "/out", errPath = dir + "/err";
    pid_t pid = fork();

    if (pid == 0) {
        // In the child: execv wants a null-terminated array of non-const pointers. The first entry
        // is also the name that the player's usage errors print in their "--help" hint.
        std::vector<char *> argv = { const_cast<char *>(PLAYER) };
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        // Entries take effect in order. putenv keeps the pointer it is given instead of copying
        // the text, hence the strdup.
        for (const std::string &entry : env) {
            if (entry.find('=') == std::string::npos)
                unsetenv(entry.c_str());
            else
                putenv(strdup(entry.c_str()));
        }
        dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execv(PLAYER, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // that the child inherited from the test process, and 127 cannot be mistaken for one of
        // the player's own codes.
        _exit(127);
    }
    // Runs in the parent while the player may still be starting, so a driver has to wait for its
    // window itself, as InWindow does with "search --sync". The patience below is counted only
    // once this has returned.
    if (drive)
        drive();

    PlayerRun run;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the player is still running. One round sleeps 100 ms,
    // so a patience of 60 allows 600 rounds, about 60 seconds, before the kill.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited == patience * 10) {
            kill(pid, SIGKILL);
            // A blocking wait, to collect the killed child and put its real end into status. It
            // then counts as ended by a signal, so WIFEXITED is false and run.status stays -1.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the player did not end";
            break;
        }
        usleep(100 * 1000);
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    // Whatever a case checks, a memory error or undefined behaviour that a
    // sanitizer saw in the player fails it.
    if (run.err.find("Sanitizer:") != std::string::npos ||
        run.err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from the player:\n" << run.err;
    return run;
}

// Runs xdotool with `args`, quietly.
void RunXdotool(const std::string &args)
{
    // "search --sync" waits until a window appears, so the timeout bounds it when none does; the
    // command then ends with a nonzero status and the expectation fails. The test carries on, and
    // RunPlayer's own limit deals with a player left open.
    std::string command = "timeout 20 xdotool " + args + " 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0) << command;
}

// Waits for the window titled exactly `title`, puts the pointer on it (the
// keyboard focus follows the pointer) and does `actions` there.
void InWindow(const std::string &title, const std::string &actions)
{
    // The name is a regular expression, so the anchors keep longer titles from matching, and a
    // title goes in unescaped. %1 is the first window found, and 40 40 counts from its top left
    // corner.
    RunXdotool("search --sync --onlyvisible --name '^" + title +
            "$' mousemove --window %1 40 40");
    // Apart from the search: chained, key asks for the focus window and
    // fails on the pointer-root focus of a server without window manager.
    RunXdotool(actions);
}

// The title has to agree with GAME_TITLE in the player's header, which main hands to the library.
// The keys are sent 80 ms apart, one after the other, to whatever holds the focus, so their order
// is the path through the dialog.
void InDialog(const std::string &keys)
{
    InWindow("Sample Game", "key --delay 80 " + keys);
}

// Asks the window titled exactly `title` to close, the way a window
// manager does: a WM_DELETE_WINDOW message.
void CloseWindow(const std::string &title)
{
    // Unlike InWindow, this needs the window's id in this process, so it reads what xdotool prints
    // instead of chaining another action to the search.
    std::string command = "timeout 20 xdotool search --sync --onlyvisible --name '^" +
                          title + "$' 2>/dev/null";
    FILE *search = popen(command.c_str(), "r");
    unsigned long xid = 0;
    // Only the first id is read. When the search times out there is no output, fscanf does not
    // return 1, and the assertion below stops before a message goes to window 0. The pipe is
    // closed first, so that happens on both paths.
    bool found = fscanf(search, "%lu", &xid) == 1;
    pclose(search);
    ASSERT_TRUE(found) << title;

    SendDeleteWindow(xid);
}

// Reads a settings file back with GLib's own parser, independently of the player. The object owns
// the key file and frees it in the destructor, so it must not be copied.
struct Settings {
    GKeyFile *file = g_key_file_new();
    explicit Settings(const std::string &path)
    {
        // Without KEEP_TRANSLATIONS, GLib may drop keys such as "Look[de]", and the case that
        // checks they survive could not see them. A googletest ASSERT cannot be used in a
        // constructor, hence EXPECT; after a failed load, Get answers "(missing)".
        EXPECT_TRUE(g_key_file_load_from_file(file, path.c_str(),
                                              G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
            << path;
    }
    ~Settings() { g_key_file_free(file); }
    std::string Get(const char *group, const char *key) const
    {
        // get_value returns the text as it stands in the file, with no splitting or unescaping. A
        // list is therefore compared with its separators: "m;Tab;" and "m;Tab" are different
        // answers.
        gchar *value = g_key_file_get_value(file, group, key, nullptr);
        std::string result = value ? value : "(missing)";
        g_free(value);
        return result;
    }
};

// Takes a phrase on standard output as the sign that the dialog was built. If that phrase changes,
// the cases that expect a dialog fail, but those that expect none would pass without checking
// anything, so keep the two in step.
bool DialogOpened(const PlayerRun &run)
{
    return run.out.find("Preloaded type") != std::string::npos;
}

TEST(Player, SavesTheChoicesAndPreselectsThemNextRun)
{
    // The file does not exist yet, so the player starts from its built-in settings and the save
    // has to create it.
    std::string path = TempDir() + "/game.ini";

    // From the default: 1280x720 full screen, quality High.  Move each list
    // one row down from what is selected, and tick Windowed.
    PlayerRun first = RunPlayer({ "--settings", path },
                                [] { InDialog("Tab Down Tab space Tab Down alt+o"); });
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Resolution: 1280 x 1024, windowed"), std::string::npos)
        << first.out;
    {
        Settings saved(path);
        EXPECT_EQ(saved.Get("Graphics", "Resolution"), "1280x1024");
        EXPECT_EQ(saved.Get("Graphics", "Windowed"), "true");
        EXPECT_EQ(saved.Get("Graphics", "Quality"), "Very High");
        // No binding was touched, yet both are in the file: the first save writes the whole
        // default, not just the choices made. "space;;" is a primary binding with an empty
        // secondary one.
        EXPECT_EQ(saved.Get("Input", "Jump"), "space;;");
        EXPECT_EQ(saved.Get("Input", "Map"), "m;Tab;");
    }

    // The same keys again move on from what the first run saved; a list
    // with nothing preselected would start from its first row instead.
    PlayerRun second = RunPlayer({ "--settings", path },
                                 [] { InDialog("Tab Down Tab Tab Down alt+o"); });
    ASSERT_EQ(second.status, 0) << second.err;
    Settings saved(path);
    // Each run moves one row: 1280x720, 1280x1024, then 1366x768, and High, Very High, then Ultra.
    // The second run leaves out the space key because Windowed is already ticked and another press
    // would clear it.
    EXPECT_EQ(saved.Get("Graphics", "Resolution"), "1366x768");
    EXPECT_EQ(saved.Get("Graphics", "Windowed"), "true");
    EXPECT_EQ(saved.Get("Graphics", "Quality"), "Ultra");
}

struct RebindingCase {
    const char *what;
    const char *column;  // keys that move the focus to the column
    std::function<void()> answer;  // given in the rebinding window
    const char *expected;  // "Move Back" afterwards; default s;Down;
};

const std::vector<RebindingCase> kRebindings = {
    { "key for the primary binding", "",
      [] { InWindow("Bind Move Back", "key k"); }, "k;Down;" },
    { "mouse button for the secondary binding", "Right Right",
      [] { InWindow("Bind Move Back", "click 2"); }, "s;mouse 2;" },
    { "Escape changes nothing", "",
      [] { InWindow("Bind Move Back", "key Escape"); }, "s;Down;" },
    { "closing the window changes nothing", "Right Right",
      [] { CloseWindow("Bind Move Back"); }, "s;Down;" },
};

class Rebinding : public ::testing::TestWithParam<RebindingCase> {};

TEST_P(Rebinding, TakesThePressedKeyOrButton)
{
    const RebindingCase &c = GetParam();
    std::string path = TempDir() + "/game.ini";
    PlayerRun run = RunPlayer({ "--settings", path }, [&c] {
        // Input tab, second row ("Move Back"), activate.
        InDialog(std::string("Right Tab Down Down ") + c.column + " Return");
        c.answer();
        InDialog("alt+o");
    });
    ASSERT_EQ(run.status, 0) << run.err;
    Settings saved(path);
    EXPECT_EQ(saved.Get("Input", "Move Back"), c.expected);
    EXPECT_EQ(saved.Get("Input", "Move Forward"), "w;Up;");
}

INSTANTIATE_TEST_SUITE_P(Player, Rebinding, ::testing::ValuesIn(kRebindings),
                         [](const auto &row) { return CaseName(row.param.what); });

const std::string kGraphics =  // lines 1 to 6
    "[Graphics]\nResolutions=800x600;1024x768;\nResolution=800x600\n"
    "Windowed=false\nQualityLevels=Low;High;\nQuality=Low\n";
const std::string kInput = "[Input]\nJump=space;;\nFire=mouse 1;;\n";  // lines 7 to 9

struct BrokenSettingsCase {
    const char *what;
    std::string text;
    const char *where;  // after the file name
};

const std::vector<BrokenSettingsCase> kBrokenSettings = {
    { "not a key file line", kGraphics + "[Input]\nJump space\n", ":8: " },
    { "a key before any group", "Jump=space;\n" + kGraphics, ":1: " },
    { "an offered resolution that is not WIDTHxHEIGHT",
      "[Graphics]\nResolutions=800x600;wide;\n", ":2: resolution \"wide\"" },
    { "a current resolution that is not WIDTHxHEIGHT",
      "[Graphics]\nResolutions=800x600;\nResolution=800x600x2\n",
      ":3: resolution \"800x600x2\"" },
    { "a windowed flag that is not a boolean",
      "# mine\n" + std::string(kGraphics).replace(kGraphics.find("false"), 5, "maybe"),
      ":5: " },
    { "an axis with three bindings", kGraphics + "[Input]\nJump=space;x;y;\n",
      ":8: axis \"Jump\"" },
};

class BrokenSettings : public ::testing::TestWithParam<BrokenSettingsCase> {};

TEST_P(BrokenSettings, AreReportedAndLeftAlone)
{
    const BrokenSettingsCase &c = GetParam();
    std::string path = TempDir() + "/game.ini";
    WriteFile(path, c.text);
    PlayerRun run = RunPlayer({ "--settings", path });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path + c.where), std::string::npos) << run.err;
    EXPECT_FALSE(DialogOpened(run));
    EXPECT_EQ(ReadFile(path), c.text);
}

INSTANTIATE_TEST_SUITE_P(Player, BrokenSettings, ::testing::ValuesIn(kBrokenSettings),
                         [](const auto &row) { return CaseName(row.param.what); });

// A settings path that cannot be read as a file.
TEST(Player, ASettingsPathThatIsAFolderIsReported)
{
    std::string dir = TempDir();
    PlayerRun run = RunPlayer({ "--settings", dir });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dir), std::string::npos) << run.err;
    EXPECT_FALSE(DialogOpened(run));
}

struct LibraryCase {
    const char *what;
    const char *library;  // null: a file missing from a fresh folder
    const char *message;  // null: the library's path
};

const std::vector<LibraryCase> kLibraries = {
    { "a missing file", nullptr, nullptr },
    { "not the library", NOT_THE_LIBRARY, "has no LoadScreenSelectorWindow" },
};

class UnusableLibrary : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(UnusableLibrary, IsReported)
{
    const LibraryCase &c = GetParam();
    const std::string library = c.library ? c.library : TempDir() + "/libScreenSelector.so";
    const std::string message = c.message ? c.message : library;
    PlayerRun run = RunPlayer({ "--library", library });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(DialogOpened(run));
}

INSTANTIATE_TEST_SUITE_P(Player, UnusableLibrary, ::testing::ValuesIn(kLibraries),
                         [](const auto &row) { return CaseName(row.param.what); });

// No keys are sent: the player's timer finds the dialog, saves the picture and clicks OK itself.
// Without --settings nothing is saved either, so reaching "Starting" shows that the click made the
// dialog return as accepted.
TEST(Player, ScreenshotModePicturesTheDialogAndPressesOk)
{
    std::string picture = TempDir() + "/dialog.png";

    PlayerRun run = RunPlayer({ "--screenshot", picture });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Starting Sample Game."), std::string::npos) << run.out;

    GdkPixbuf *image = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    ASSERT_TRUE(image) << picture;
    // At least the banner's width, and not one flat colour.
    EXPECT_GE(gdk_pixbuf_get_width(image), 576);
    const guchar *pixels = gdk_pixbuf_get_pixels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const int channels = gdk_pixbuf_get_n_channels(image);
    bool varied = false;
    // Compares the first three bytes of each pixel with those of the top left one and stops at the
    // first difference. Rows are stepped by the stride because they may be padded, and by leaving
    // out a fourth channel the test ignores transparency.
    for (int y = 0; y < gdk_pixbuf_get_height(image) && !varied; y++)
        for (int x = 0; x < gdk_pixbuf_get_width(image) && !varied; x++)
            varied = memcmp(pixels + y * stride + x * channels, pixels, 3) != 0;
    EXPECT_TRUE(varied) << "a blank picture";
    g_object_unref(image);
}

// `text` with every "%" replaced by `dir`.
std::string InDir(const std::string &text, const std::string &dir)
{
    // Each "%" is replaced, so a use case cannot contain a literal one. RunUseCase applies this to
    // the arguments and the expected output, not to the file's text, the keys or the values.
    std::string result;
    for (char c : text)
        result += c == '%' ? dir : std::string(1, c);
    return result;
}

// lstat does not follow links, so a link counts as existing even when its target does not.
bool Exists(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// stat follows links, so for a link this is the target's mode. The mask drops the file type bits,
// and 0 stands for a file that cannot be examined.
mode_t ModeOf(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// One use of the player, as a person tries it: a settings file (or none),
// a command line, what is typed into the dialog, and what must show in the
// output and be in the files afterwards.
struct UseCase {
    // The cases fill these fields by position, so a new field belongs at the end. The defaults
    // from "out" onwards let a case stop as soon as it has said what it needs.
    const char *what;
    std::string before;  // the text of %/game.ini; "" for no file
    std::vector<std::string> args;  // "%" stands for the case's directory
    const char *keys;  // typed into the dialog; "" opens it untouched; null: must not open
    int status;
    std::vector<std::string> out = {}, err = {};  // texts that must appear ("%" as above)
    std::map<std::string, std::string> values = {};  // "Group/Key" in game.ini afterwards
    bool unchanged = false;  // game.ini afterwards exactly as before (or still missing)
    // Runs after the file in "before" is written and before the player starts, so it can change
    // that file's mode or set up links and directories.
    std::function<void(const std::string &dir)> prepare = {};
    std::function<void(const std::string &dir, const PlayerRun &run)> check = {};
    std::vector<std::string> env = {};
};

// kGraphics + kInput with the line of each key replaced ("Key=value").
std::string WithLines(const std::vector<std::string> &lines)
{
    std::string text = kGraphics + kInput;
    for (const std::string &line : lines) {
        // The key is searched with its "=" and a newline in front, so "Resolution=" cannot match
        // "Resolutions=". The key has to be present below the first line: otherwise find gives
        // npos, the sum wraps to 0 and the first line would be replaced.
        std::string key = line.substr(0, line.find('=') + 1);
        size_t start = text.find("\n" + key) + 1;
        text.replace(start, text.find('\n', start) - start, line);
    }
    return text;
}

// kGraphics + kInput without the line that starts with `start`.
std::string WithoutLine(const std::string &start)
{
    std::string text = kGraphics + kInput;
    // The line goes together with its newline, so no blank line stays behind and the later lines
    // move up by one. As in WithLines, the line has to exist and cannot be the first.
    size_t line = text.find("\n" + start) + 1;
    return text.erase(line, text.find('\n', line) + 1 - line);
}

// Settings spelled as a person may write them: spaces around "=" and ";",
// a comment right above the first group, a line ending in CR LF, a list
// without its closing ";", no blank line between the groups.
const std::string kSpelled =
    "# My game\n[Graphics]\nResolutions = 800x600 ; 1024x768\nResolution = 800x600\n"
    "Windowed  =  false\r\nQualityLevels=Low;High;\n# the usual\nQuality=Low\n"
    "[Input]\nJump = space ;\nFire=mouse 1;;\n";

// Sets up the files, runs the player once, then checks status, dialog, output, files and finally
// the case's own check. The checks in this function are EXPECTs, so one failure does not hide the
// others.
void RunUseCase(const UseCase &c)
{
    SCOPED_TRACE(c.what);
    std::string dir = TempDir();
    std::string file = dir + "/game.ini";
    if (!c.before.empty())
        WriteFile(file, c.before);
    if (c.prepare)
        c.prepare(dir);
    std::vector<std::string> args;
    for (const std::string &arg : c.args)
        args.push_back(InDir(arg, dir));

    // Stays empty both for null keys and for keys that are empty, and RunPlayer then only waits.
    // Such a player has to end by itself, by refusing to start or through --screenshot.
    std::function<void()> drive;
    if (c.keys && c.keys[0])
        drive = [&c] { InDialog(c.keys); };
    // A case whose dialog must not open should end almost at once, so it gets 10 seconds instead
    // of 60.
    PlayerRun run = RunPlayer(args, drive, c.env, c.keys ? 60 : 10);

    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(DialogOpened(run), c.keys != nullptr) << run.out << run.err;
    for (const std::string &text : c.out)
        EXPECT_NE(run.out.find(InDir(text, dir)), std::string::npos) << run.out;
    for (const std::string &text : c.err)
        EXPECT_NE(run.err.find(InDir(text, dir)), std::string::npos) << run.err;
    // ReadFile cannot tell a missing file from an empty one, so a case that began without a file
    // checks that none exists rather than comparing texts.
    if (c.unchanged && c.before.empty()) {
        EXPECT_FALSE(Exists(file)) << "a settings file was made";
    } else if (c.unchanged) {
        EXPECT_EQ(ReadFile(file), c.before);
    }
    if (!c.values.empty()) {
        Settings saved(file);
        for (const auto &value : c.values) {
            // Splits at the first slash: "Graphics/Look[de]" gives the group "Graphics" and, one
            // character past it, the key "Look[de]".
            std::string group = value.first.substr(0, value.first.find('/'));
            std::string key = value.first.substr(group.size() + 1);
            EXPECT_EQ(saved.Get(group.c_str(), key.c_str()), value.second) << value.first;
        }
    }
    if (c.check)
        c.check(dir, run);
}

// The settings file that the cases of the table read and write.
const std::vector<std::string> kSettingsArgs = { "--settings", "%/game.ini" };

const std::vector<UseCase> kSettingsCases = {
    { "a read-only file stops the player before the dialog", kGraphics + kInput,
      kSettingsArgs, nullptr, 1,
      {}, { "cannot save the settings to %/game.ini", "read-only", "not opened" },
      {}, true,
      [](const std::string &dir) { chmod((dir + "/game.ini").c_str(), 0444); },
      [](const std::string &dir, const PlayerRun &) {
          EXPECT_EQ(ModeOf(dir + "/game.ini"), 0444u);
      } },
    { "a link is followed: its target is saved, keeping its mode", "",
      kSettingsArgs, "Tab Down alt+o", 0,
      { "Saved the settings" }, {},
      { { "Graphics/Resolution", "1024x768" } }, false,
      [](const std::string &dir) {
          WriteFile(dir + "/real.ini", kGraphics + kInput);
          chmod((dir + "/real.ini").c_str(), 0600);
          ASSERT_EQ(symlink("real.ini", (dir + "/game.ini").c_str()), 0);
      },
      [](const std::string &dir, const PlayerRun &) {
          struct stat status;
          ASSERT_EQ(lstat((dir + "/game.ini").c_str(), &status), 0);
          EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
          EXPECT_EQ(ModeOf(dir + "/real.ini"), 0600u);
      } },
    { "a resolution missing from the list is kept after a plain OK",
      WithLines({ "Resolution=1000x500", "Windowed=true" }),
      kSettingsArgs, "alt+o", 0,
      { "Saved the settings" }, { "%/game.ini:3: warning: Resolution 1000x500" },
      { { "Graphics/Resolution", "1000x500" }, { "Graphics/Windowed", "true" } } },
    { "an empty list keeps the resolution and Windowed after a plain OK",
      WithLines({ "Resolutions=", "Windowed=true" }),
      kSettingsArgs, "alt+o", 0,
      {}, { "%/game.ini:2: warning: Resolutions is empty" },
      { { "Graphics/Resolution", "800x600" }, { "Graphics/Windowed", "true" } } },
    { "--screenshot leaves the file as it is",
      WithLines({ "Resolution=1000x500" }),
      { "--settings", "%/game.ini", "--screenshot", "%/dialog.png" }, "", 0,
      { "left as it is" }, {}, {}, true },
    { "--screenshot makes no missing file", "",
      { "--settings", "%/game.ini", "--screenshot", "%/dialog.png" }, "", 0,
      {}, {}, {}, true },
    { "a read-only directory stops the player before the dialog", "",
      { "--settings", "%/locked/game.ini" }, nullptr, 1,
      {}, { "cannot save the settings to %/locked/game.ini: ", "%/locked is read-only" },
      {}, false,
      [](const std::string &dir) { mkdir((dir + "/locked").c_str(), 0555); },
      [](const std::string &dir, const PlayerRun &run) {
          EXPECT_FALSE(Exists(dir + "/locked/game.ini"));
          // Never the name of a temporary file beside it.
          EXPECT_EQ(run.err.find("game.ini."), std::string::npos) << run.err;
      } },
    { "a missing directory stops the player before the dialog", "",
      { "--settings", "%/gone/game.ini" }, nullptr, 1,
      {}, { "cannot save the settings to %/gone/game.ini: ", "%/gone" } },
    { "an empty settings name is a usage error", "", { "--settings", "" }, nullptr, 2,
      {}, { "--settings needs a file name", "--help" } },
    { "keys the player does not read survive, translations included",
      "# mine\n" + kGraphics + "Look[de]=Aussehen\nGamma=1.2\n" + kInput +
          "Jump[de]=Leertaste;;\n[Audio]\nVolume=3\n",
      kSettingsArgs, "Tab Down alt+o", 0,
      {}, {},
      { { "Graphics/Resolution", "1024x768" }, { "Graphics/Look[de]", "Aussehen" },
        { "Graphics/Gamma", "1.2" }, { "Input/Jump[de]", "Leertaste;;" },
        { "Input/Jump", "space;;" }, { "Audio/Volume", "3" } },
      false, {},
      [](const std::string &dir, const PlayerRun &run) {
          EXPECT_NE(ReadFile(dir + "/game.ini").find("# mine"), std::string::npos);
          // A translation is not an axis of its own.
          EXPECT_EQ(run.out.find("Jump[de]:"), std::string::npos) << run.out;
      } },
    { "two lines for one axis name both lines", kGraphics + kInput + "Jump=j;;\n",
      kSettingsArgs, nullptr, 1,
      {}, { "%/game.ini:10: axis \"Jump\"", "line 8" }, {}, true },
    { "list separators may carry spaces",
      WithLines({ "Resolutions=800x600; 1024x768 ;", "Jump=space; j" }),
      kSettingsArgs, "Tab Down alt+o", 0,
      { "Jump: space / j" }, {},
      { { "Graphics/Resolution", "1024x768" }, { "Input/Jump", "space; j" } } },
    { "an out-of-range width says what is accepted",
      WithLines({ "Resolutions=800x600;99999999999x480;" }),
      kSettingsArgs, nullptr, 1,
      {}, { "%/game.ini:2: resolution \"99999999999x480\" is out of range", "2147483647" },
      {}, true },
    { "an unknown boolean says what is accepted",
      WithLines({ "Windowed=maybe" }), kSettingsArgs, nullptr, 1,
      {}, { "%/game.ini:4: Windowed is \"maybe\"", "true or false" }, {}, true },
    { "a save rewrites only the lines of the values that changed", kSpelled,
      kSettingsArgs, "Tab Down Tab space alt+o", 0,
      { "Saved the settings" }, {}, {}, false, {},
      [](const std::string &dir, const PlayerRun &) {
          std::string expected = kSpelled;
          for (const char *change : { "Resolution = 800x600\n", "Windowed  =  false\r\n" })
              expected.replace(expected.find(change), strlen(change),
                               change[0] == 'R' ? "Resolution = 1024x768\n"
                                                : "Windowed  =  true\r\n");
          EXPECT_EQ(ReadFile(dir + "/game.ini"), expected);
      } },
    { "an empty file gives the built-in settings, saved after OK", "",
      kSettingsArgs, "alt+o", 0,
      { "Resolution: 1280 x 720, full screen", "Quality: High", "Jump: space / " }, {},
      { { "Graphics/Resolution", "1280x720" }, { "Input/Map", "m;Tab;" } }, false,
      [](const std::string &dir) { WriteFile(dir + "/game.ini", ""); },
      [](const std::string &, const PlayerRun &run) {
          EXPECT_EQ(run.err.find("game.ini"), std::string::npos) << run.err;
      } },
    { "a missing key gives its default, with a warning naming it",
      WithoutLine("Windowed="), kSettingsArgs, "alt+o", 0,
      { "Resolution: 800 x 600, full screen" },
      { "%/game.ini:1: warning: Windowed is missing from [Graphics]" }, {}, true },
    { "a missing key that the person sets goes at the end of its group",
      WithoutLine("Windowed="), kSettingsArgs, "Tab Tab space alt+o", 0,
      { "Resolution: 800 x 600, windowed" }, { "warning: Windowed is missing" }, {}, false, {},
      [](const std::string &dir, const PlayerRun &) {
          std::string expected = WithoutLine("Windowed=");
          expected.insert(expected.find("[Input]"), "Windowed=true\n");
          EXPECT_EQ(ReadFile(dir + "/game.ini"), expected);
      } },
    { "a missing [Input] gives the built-in axes", kGraphics,
      kSettingsArgs, "alt+o", 0,
      { "Jump: space / ", "Map: m / Tab" }, { "warning: [Input] is missing" }, {}, true },
};

class SettingsFile : public ::testing::TestWithParam<UseCase> {};

TEST_P(SettingsFile, IsNeverLost)
{
    RunUseCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Player, SettingsFile, ::testing::ValuesIn(kSettingsCases),
                         [](const auto &row) { return CaseName(row.param.what); });

// Stands in the table for the display that the case runs on.
const std::string kTheDisplay = "<the display>";

const std::vector<UseCase> kCommandCases = {
    { "an extra argument is refused", "", { "extra" }, nullptr, 2,
      {}, { "unexpected argument \"extra\"", "--help" } },
    { "an unknown option points to --help", "", { "--bogus" }, nullptr, 2,
      {}, { "Unknown option --bogus", "--help\" for more" } },
    { "--version", "", { "--version" }, nullptr, 0, { "sample-player 1.0.0\n" } },
    { "--help in the person's locale", "", { "--help" }, nullptr, 0,
      { "[OPTION\u2026]", "--tab" }, {}, {}, false, {}, {}, { "LC_ALL=C.UTF-8" } },
    { "GTK's options are there", "", { "--help-all" }, nullptr, 0,
      { "--display=DISPLAY" } },
    { "--display opens the dialog there", "",
      { "--display", kTheDisplay, "--screenshot", "%/dialog.png" }, "", 0,
      {}, {}, {}, false, {},
      [](const std::string &dir, const PlayerRun &) {
          EXPECT_TRUE(Exists(dir + "/dialog.png"));
      },
      { "DISPLAY" } },
    { "--screenshot refuses a name that is not .png", "",
      { "--screenshot", "%/dialog.jpg" }, nullptr, 2,
      {}, { "dialog.jpg", ".png" }, {}, false, {},
      [](const std::string &dir, const PlayerRun &) {
          EXPECT_FALSE(Exists(dir + "/dialog.jpg"));
      } },
    { "--tab takes only the dialog's tabs", "", { "--tab", "audio" }, nullptr, 2,
      {}, { "--tab takes graphics or input" } },
    { "without a display, a hint that works as printed", "", {}, nullptr, 1,
      {}, { "there is no display", "xvfb-run -a /" }, {}, false, {},
      [](const std::string &dir, const PlayerRun &run) {
          size_t start = run.err.find("xvfb-run");
          ASSERT_NE(start, std::string::npos);
          std::string command = run.err.substr(start, run.err.find('\n', start) - start);
          command = "cd '" + dir + "' && " + command + " >/dev/null 2>&1";
          EXPECT_EQ(system(command.c_str()), 0) << command;
          EXPECT_TRUE(Exists(dir + "/dialog.png")) << command;
      },
      { "DISPLAY" } },
};

class CommandLine : public ::testing::TestWithParam<UseCase> {};

TEST_P(CommandLine, BehavesLikeACommand)
{
    const char *display = getenv("DISPLAY");
    ASSERT_TRUE(display);
    UseCase c = GetParam();
    for (std::string &arg : c.args)
        if (arg == kTheDisplay)
            arg = display;
    RunUseCase(c);
}

INSTANTIATE_TEST_SUITE_P(Player, CommandLine, ::testing::ValuesIn(kCommandCases),
                         [](const auto &row) { return CaseName(row.param.what); });

struct LanguageCase {
    const char *what;
    std::vector<std::string> env;  // for the player
};

const std::vector<LanguageCase> kScreenshotLanguages = {
    { "C", { "LANG=C", "LANGUAGE", "LC_ALL", "LC_MESSAGES" } },
    { "German", { "LOCPATH=" TEST_LOCALE_DIR, "LANG=de_DE.UTF-8", "LANGUAGE=de", "LC_ALL",
                  "LC_MESSAGES" } },
};

// The picture of the "Input" tab is not that of the "Graphics" tab, and
// one of each again is the same picture, in English and in a language
// whose tabs have other labels (the German locale that the build makes).
class Screenshot : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Screenshot, ShowsTheChosenTab)
{
    const LanguageCase &c = GetParam();
    std::string dir = TempDir();
    std::map<std::string, std::string> pictures;
    for (const char *tab : { "graphics", "input" }) {
        std::string path = dir + "/" + tab + ".png";
        PlayerRun run = RunPlayer({ "--screenshot", path, "--tab", tab }, {}, c.env);
        ASSERT_EQ(run.status, 0) << run.err;
        pictures[tab] = ReadFile(path);
        ASSERT_FALSE(pictures[tab].empty()) << tab;
    }
    EXPECT_NE(pictures["graphics"], pictures["input"]);
    PlayerRun again =
        RunPlayer({ "--screenshot", dir + "/again.png", "--tab", "input" }, {}, c.env);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(dir + "/again.png"), pictures["input"]);
}

INSTANTIATE_TEST_SUITE_P(Player, Screenshot, ::testing::ValuesIn(kScreenshotLanguages),
                         [](const auto &row) { return CaseName(row.param.what); });

// The scripts run with stand-ins for the package tools and CMake on PATH,
// which only write down how they were called.
struct ScriptCase {
    // One command line for a script. Both lists are searched as plain substrings of the whole log,
    // so an entry may be a tool's name, a package or a piece of the arguments.
    const char *what;
    std::string command;  // run by sh in the source tree
    std::vector<std::string> called, notCalled;  // in the log of stand-in calls
    std::string err;  // must appear on standard error
};

std::string StandIns(const std::string &dir)
{
    const char *logCall = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"$STAND_IN_LOG\"\n";
    const struct {
        const char *name, *rest;
    } tools[] = {
        { "apt-get", "" },
        { "sudo", "\"$@\"\n" },
        { "cmake", "" },
        { "dpkg-query", "exit 1\n" },  // nothing is installed
        { "xvfb-run", "" },
        { "dpkg", "case \"$1\" in --print-architecture) echo amd64 ;; "
                  "--print-foreign-architectures) echo i386 ;; esac\n" },
    };
    std::string bin = dir + "/bin";
    mkdir(bin.c_str(), 0755);
    for (const auto &tool : tools) {
        std::string path = bin + "/" + tool.name;
        // The file is written without execute permission, so the chmod is needed for the shell to
        // find it as a command on PATH.
        WriteFile(path, std::string(logCall) + tool.rest);
        chmod(path.c_str(), 0755);
    }
    return bin;
}

// The packages that only the tests need.
const std::vector<std::string> kTestTools = { "valgrind", "libgtest-dev", "imagemagick",
                                              "xdotool", "xvfb" };

const std::vector<ScriptCase> kScripts = {
    { "no display: nothing installed or built", "env -u DISPLAY sh scripts/demo.sh",
      {}, { "apt-get", "cmake" }, "scripts/screenshot.sh" },
    { "a display that no server answers: nothing installed or built",
      "DISPLAY=:4093 sh scripts/demo.sh", {}, { "apt-get", "cmake" },
      "No X server answers on display :4093" },
    { "the demo's packages", "sh scripts/install-deps.sh demo",
      { "apt-get install", "libgtk2.0-dev:i386", "g++-multilib" }, kTestTools, "" },
    { "the demo builds the player alone",
      "sh scripts/demo.sh --version", { "--target sample-player" }, kTestTools, "" },
    { "the screenshot installs the player's packages and an X server, builds the player",
      "sh scripts/screenshot.sh \"$STAND_IN_LOG.png\"",
      { "libgtk2.0-dev:i386", "xvfb xauth", "--target sample-player", "xvfb-run" },
      { "valgrind", "libgtest-dev", "imagemagick", "xdotool" }, "" },
    { "everything, for the tests", "sh scripts/install-deps.sh",
      { "libgtk2.0-dev:i386", "valgrind", "libgtest-dev:i386", "imagemagick",
        "xdotool", "xvfb" }, {}, "" },
};

class Script : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Script, AsksForADisplayFirstAndInstallsOnlyItsOwn)
{
    const ScriptCase &c = GetParam();
    std::string dir = TempDir();
    std::string command = "cd '" SOURCE_DIR "' && STAND_IN_LOG='" + dir + "/log' PATH='" +
                          StandIns(dir) + "':\"$PATH\" " + c.command + " >'" + dir +
                          "/out' 2>'" + dir + "/err' </dev/null";
    EXPECT_NE(system(command.c_str()), -1);
    std::string log = ReadFile(dir + "/log"), err = ReadFile(dir + "/err");
    for (const std::string &text : c.called)
        EXPECT_NE(log.find(text), std::string::npos) << text << " in:\n" << log;
    for (const std::string &text : c.notCalled)
        EXPECT_EQ(log.find(text), std::string::npos) << text << " in:\n" << log;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Player, Script, ::testing::ValuesIn(kScripts),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
