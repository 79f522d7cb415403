// The sample player as a person uses it: run with arguments in the suite's
// X server, driven by real key presses and clicks (xdotool), and judged by
// its exit status, its output and its settings file.
#include "rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct PlayerRun {
    int status = -1;  // exit status, or -1 when it did not exit by itself
    std::string out, err;
};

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
// player still running long after that is killed, so a stuck dialog fails
// the case instead of hanging the suite.
PlayerRun RunPlayer(const std::vector<std::string> &args,
                    const std::function<void()> &drive = {})
{
    std::string dir = TempDir();
    std::string outPath = dir + "/out", errPath = dir + "/err";
    pid_t pid = fork();

    if (pid == 0) {
        std::vector<char *> argv = { const_cast<char *>(PLAYER) };
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execv(PLAYER, argv.data());
        _exit(127);
    }
    if (drive)
        drive();

    PlayerRun run;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited == 600) {
            kill(pid, SIGKILL);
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
    std::string command = "timeout 20 xdotool " + args + " 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0) << command;
}

// Waits for the window titled exactly `title`, puts the pointer on it (the
// keyboard focus follows the pointer) and does `actions` there.
void InWindow(const std::string &title, const std::string &actions)
{
    RunXdotool("search --sync --onlyvisible --name '^" + title +
            "$' mousemove --window %1 40 40");
    // Apart from the search: chained, key asks for the focus window and
    // fails on the pointer-root focus of a server without window manager.
    RunXdotool(actions);
}

void InDialog(const std::string &keys)
{
    InWindow("Sample Game", "key --delay 80 " + keys);
}

// Asks the window titled exactly `title` to close, the way a window
// manager does: a WM_DELETE_WINDOW message.
void CloseWindow(const std::string &title)
{
    std::string command = "timeout 20 xdotool search --sync --onlyvisible --name '^" +
                          title + "$' 2>/dev/null";
    FILE *search = popen(command.c_str(), "r");
    unsigned long xid = 0;
    bool found = fscanf(search, "%lu", &xid) == 1;
    pclose(search);
    ASSERT_TRUE(found) << title;

    SendDeleteWindow(xid);
}

struct Settings {
    GKeyFile *file = g_key_file_new();
    explicit Settings(const std::string &path)
    {
        EXPECT_TRUE(g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
            << path;
    }
    ~Settings() { g_key_file_free(file); }
    std::string Get(const char *group, const char *key) const
    {
        gchar *value = g_key_file_get_value(file, group, key, nullptr);
        std::string result = value ? value : "(missing)";
        g_free(value);
        return result;
    }
};

bool DialogOpened(const PlayerRun &run)
{
    return run.out.find("Preloaded type") != std::string::npos;
}

TEST(Player, SavesTheChoicesAndPreselectsThemNextRun)
{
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
        EXPECT_EQ(saved.Get("Input", "Jump"), "space;;");
        EXPECT_EQ(saved.Get("Input", "Map"), "m;Tab;");
    }

    // The same keys again move on from what the first run saved; a list
    // with nothing preselected would start from its first row instead.
    PlayerRun second = RunPlayer({ "--settings", path },
                                 [] { InDialog("Tab Down Tab Tab Down alt+o"); });
    ASSERT_EQ(second.status, 0) << second.err;
    Settings saved(path);
    EXPECT_EQ(saved.Get("Graphics", "Resolution"), "1366x768");
    EXPECT_EQ(saved.Get("Graphics", "Windowed"), "true");
    EXPECT_EQ(saved.Get("Graphics", "Quality"), "Ultra");
}

TEST(Player, RebindingTakesThePressedKeyOrButton)
{
    struct Case {
        const char *what;
        const char *column;  // keys that move the focus to the column
        std::function<void()> answer;  // given in the rebinding window
        const char *expected;  // "Move Back" afterwards; default s;Down;
    };
    const Case cases[] = {
        { "key for the primary binding", "",
          [] { InWindow("Bind Move Back", "key k"); }, "k;Down;" },
        { "mouse button for the secondary binding", "Right Right",
          [] { InWindow("Bind Move Back", "click 2"); }, "s;mouse 2;" },
        { "Escape changes nothing", "",
          [] { InWindow("Bind Move Back", "key Escape"); }, "s;Down;" },
        { "closing the window changes nothing", "Right Right",
          [] { CloseWindow("Bind Move Back"); }, "s;Down;" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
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
}

TEST(Player, BrokenSettingsAreReportedAndLeftAlone)
{
    const std::string graphics =
        "[Graphics]\nResolutions=800x600;1024x768;\nResolution=800x600\n"
        "Windowed=false\nQualityLevels=Low;High;\nQuality=Low\n";
    struct Case {
        const char *what;
        std::string text;
        const char *where;  // after the file name
    };
    const Case cases[] = {
        { "not a key file line", graphics + "[Input]\nJump space\n", ":8: " },
        { "a key before any group", "Jump=space;\n" + graphics, ":1: " },
        { "an offered resolution that is not WIDTHxHEIGHT",
          "[Graphics]\nResolutions=800x600;wide;\n", ":2: resolution \"wide\"" },
        { "a current resolution that is not WIDTHxHEIGHT",
          "[Graphics]\nResolutions=800x600;\nResolution=800x600x2\n",
          ":3: resolution \"800x600x2\"" },
        { "a windowed flag that is not a boolean",
          "# mine\n" + std::string(graphics).replace(graphics.find("false"), 5, "maybe"),
          ":5: " },
        { "a missing key", "[Graphics]\nResolutions=800x600;\n", ":1: " },
        { "an axis with three bindings", graphics + "[Input]\nJump=space;x;y;\n",
          ":8: axis \"Jump\"" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TempDir() + "/game.ini";
        WriteFile(path, c.text);
        PlayerRun run = RunPlayer({ "--settings", path });
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(path + c.where), std::string::npos) << run.err;
        EXPECT_FALSE(DialogOpened(run));
        EXPECT_EQ(ReadFile(path), c.text);
    }

    // A settings path that cannot be read as a file.
    std::string dir = TempDir();
    PlayerRun run = RunPlayer({ "--settings", dir });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dir), std::string::npos) << run.err;
    EXPECT_FALSE(DialogOpened(run));
}

TEST(Player, UnusableLibraryIsReported)
{
    const std::string missing = TempDir() + "/libScreenSelector.so";
    const struct {
        std::string library, message;
    } cases[] = {
        { missing, missing },
        { NOT_THE_LIBRARY, "has no LoadScreenSelectorWindow" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.library);
        PlayerRun run = RunPlayer({ "--library", c.library });
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(DialogOpened(run));
    }
}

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
    for (int y = 0; y < gdk_pixbuf_get_height(image) && !varied; y++)
        for (int x = 0; x < gdk_pixbuf_get_width(image) && !varied; x++)
            varied = memcmp(pixels + y * stride + x * channels, pixels, 3) != 0;
    EXPECT_TRUE(varied) << "a blank picture";
    g_object_unref(image);
}

}  // namespace
