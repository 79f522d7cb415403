// Pictures of any size and kind, and paths that name no picture at all, as
// the dialog's icon and banner: each is shown at a bounded size or left
// out, and none blocks, floods memory or makes the toolkit complain.
#include "rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <fstream>
#include <map>
#include <tuple>

namespace {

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

// What became of the pictures: the icon and banner sizes, and whether the
// window still holds OK.
void ReportPictures()
{
    GtkWidget *window = Widget(WINDOW_ID);
    GtkWidget *ok = Widget(OK_BUTTON_ID);
    int x = 0, y = 0;
    Fact("icon", PictureSize(ShownIcon()));
    Fact("wmIcon", WindowManagerIcon());
    Fact("banner", PictureSize(ShownBanner()));
    Fact("windowHeight", std::to_string(window->allocation.height));
    gtk_widget_translate_coordinates(ok, window, 0, ok->allocation.height, &x, &y);
    Fact("okInside", y <= window->allocation.height ? "yes" : "no");
}

// Opens one dialog with `path` as its icon or as its banner, reports the
// pictures, presses OK and reports the child's peak memory.
Transcript ShowPicture(const std::string &path, bool asIcon)
{
    return RunChild([&path, asIcon] {
        alarm(40);  // a picture that blocks must not hang the suite
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowDialogThenOK(lib, 0, ReportPictures, "Pictures", asIcon ? path : "",
                         asIcon ? "" : path);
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

// Far below the 1.2 GB that a 20,000 x 20,000 picture decodes to, far
// above what a dialog needs (the address sanitizer's own memory included).
const long kPeakBound = 300 * kMiB;

struct PictureCase {
    const char *name;
    std::function<std::string()> write;  // the file, written in the parent
    const char *shown;                   // size shown, "none" for none
};

// Writes the case's picture and shows it as the icon or as the banner; the
// dialog must end with OK and the child's memory stay bounded (the figure is
// printed).  The transcript, for the case's own checks.
Transcript ShowPictureCase(const PictureCase &c, bool asIcon)
{
    std::string path = c.write();
    EXPECT_FALSE(path.empty()) << "the picture could not be written";
    Transcript run = ShowPicture(path, asIcon);
    unlink(path.c_str());
    ExpectDialogEndedWithOK(run);
    EXPECT_LT(NumberFact(run, "peak"), kPeakBound);
    printf("%s %s: peak resident memory %ld MiB\n", asIcon ? "icon" : "banner", c.name,
           NumberFact(run, "peak") / kMiB);
    return run;
}

const std::vector<PictureCase> kBanners = {
    { "1152 x 300", [] { return WritePicture(1152, 300); }, "576x150" },
    { "288 x 100", [] { return WritePicture(288, 100); }, "576x200" },
    { "576 x 240", [] { return WritePicture(576, 240); }, "576x240" },
    { "2000 x 1", [] { return WritePicture(2000, 1); }, "576x1" },
    { "1 x 2,000", [] { return WritePicture(1, 2000); }, "1x240" },
    { "1 x 40", [] { return WritePicture(1, 40); }, "6x240" },
    { "portrait 300 x 1,000", [] { return WritePicture(300, 1000); }, "72x240" },
    { "JPEG 1152 x 300", [] { return WritePicture(1152, 300, "jpeg"); }, "576x150" },
    { "BMP 1152 x 300", [] { return WritePicture(1152, 300, "bmp"); }, "576x150" },
    { "TIFF 1152 x 300: not a plain picture format", [] {
          return WritePicture(1152, 300, "tiff");
      }, "none" },
    { "4096 x 4096, as many pixels as are taken", [] { return WriteBlankPng(4096, 4096); },
      "240x240" },
    { "4097 x 4096", [] { return WriteBlankPng(4097, 4096); }, "none" },
    { "20,000 x 20,000", [] { return WriteBlankPng(20000, 20000); }, "none" },
};

// The banner is 576 pixels wide unless it would then be taller than 240,
// when it is fitted within 576 x 240; the dialog keeps its 640 pixels and
// OK stays inside it.
class Banner : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Banner, OfAnySizeFitsTheDialog)
{
    const PictureCase &c = GetParam();
    Transcript run = ShowPictureCase(c, false);
    EXPECT_EQ(run.Fact("banner"), c.shown);
    EXPECT_LE(NumberFact(run, "windowHeight"), 640);
    EXPECT_EQ(run.Fact("okInside"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Pictures, Banner, ::testing::ValuesIn(kBanners),
                         [](const auto &row) { return CaseName(row.param.name); });

const std::vector<PictureCase> kIcons = {
    { "16 x 16", [] { return WritePicture(16, 16); }, "16x16" },
    { "48 x 48", [] { return WritePicture(48, 48); }, "48x48" },
    { "512 x 512", [] { return WritePicture(512, 512); }, "256x256" },
    { "1024 x 512", [] { return WritePicture(1024, 512); }, "256x128" },
    { "40,000 x 10", [] { return WritePicture(40000, 10); }, "256x1" },
    { "20,000 x 20,000", [] { return WriteBlankPng(20000, 20000); }, "none" },
};

// The icon is fitted within 256 x 256, never scaled up; the window manager
// gets the same.
class Icon : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Icon, OfAnySizeIsLoadedAtABoundedSize)
{
    const PictureCase &c = GetParam();
    Transcript run = ShowPictureCase(c, true);
    EXPECT_EQ(run.Fact("icon"), c.shown);
    EXPECT_EQ(run.Fact("wmIcon"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Icon, ::testing::ValuesIn(kIcons),
                         [](const auto &row) { return CaseName(row.param.name); });

struct PathCase {
    std::string what;
    const char *kind;  // of path
    bool asIcon;       // or as the banner
};

const std::vector<PathCase> kPaths = {
    { "FIFO as the icon", "FIFO", true },
    { "FIFO as the banner", "FIFO", false },
    { "directory as the icon", "directory", true },
    { "directory as the banner", "directory", false },
    { "/dev/zero as the icon", "/dev/zero", true },
    { "/dev/zero as the banner", "/dev/zero", false },
    { "terminal as the icon", "terminal", true },
    { "terminal as the banner", "terminal", false },
    { "missing file as the icon", "missing file", true },
    { "missing file as the banner", "missing file", false },
};

// A path that names no regular file is a missing picture, whatever it names:
// nothing blocks, nothing is read from a device, nothing is printed.
class PathThatIsNoRegularFile : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathThatIsNoRegularFile, IsAMissingPicture)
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
    const std::map<std::string, std::string> paths = {
        { "FIFO", fifo },
        { "directory", directory },
        { "/dev/zero", "/dev/zero" },
        { "terminal", ptsname(terminal) },
        { "missing file", std::string(directory) + "/missing.png" },
    };

    Transcript run = ShowPicture(paths.at(GetParam().kind), GetParam().asIcon);
    ExpectDialogEndedWithOK(run);
    EXPECT_EQ(run.Fact("icon"), "none");
    EXPECT_EQ(run.Fact("banner"), "none");
    close(terminal);
    unlink(fifo.c_str());
    rmdir(directory);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PathThatIsNoRegularFile, ::testing::ValuesIn(kPaths),
                         [](const auto &row) { return CaseName(row.param.what); });

const guint32 kBlue = 0x3060a0ff, kRed = 0xa03030ff;

// A picture of one colour, written over whatever `path` holds (the same
// inode when there is a file).  BMP: its size in bytes follows from its
// size in pixels alone.
void WritePictureAt(const std::string &path, int width, int height, guint32 rgba)
{
    GdkPixbuf *picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, rgba);
    gdk_pixbuf_save(picture, path.c_str(), "bmp", nullptr, nullptr);
    g_object_unref(picture);
}

struct stat FileOf(const std::string &path)
{
    struct stat info = {};
    stat(path.c_str(), &info);
    return info;
}

// The file's modification time set back to what `before` had.
void RestoreTime(const std::string &path, const struct stat &before)
{
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// "WxH #rrggbb" of a picture's first pixel, or "none".
std::string Describe(GdkPixbuf *picture)
{
    if (!picture)
        return "none";
    const guchar *p = gdk_pixbuf_get_pixels(picture);
    char text[64];
    snprintf(text, sizeof text, "%dx%d #%02x%02x%02x", gdk_pixbuf_get_width(picture),
             gdk_pixbuf_get_height(picture), p[0], p[1], p[2]);
    return text;
}

// The first dialog's pictures, cleared when they are finalized.
gpointer firstBanner, firstIcon;

// Reports the dialog's pictures as "banner.N", "icon.N", whether each is
// the first dialog's very picture ("sameBanner.N", "sameIcon.N") and
// whether the first dialog's still exist ("firstKept.N"), then presses OK.
void ShowAndReport(const Library &lib, int dialog, const std::string &icon,
                   const std::string &banner)
{
    ShowDialogThenOK(
        lib, 0,
        [dialog] {
            std::string n = std::to_string(dialog);
            GdkPixbuf *shownBanner = ShownBanner(), *shownIcon = ShownIcon();
            if (dialog == 1) {
                firstBanner = shownBanner;
                firstIcon = shownIcon;
                g_object_add_weak_pointer(G_OBJECT(shownBanner), &firstBanner);
                g_object_add_weak_pointer(G_OBJECT(shownIcon), &firstIcon);
            }
            Fact("banner." + n, Describe(shownBanner));
            Fact("icon." + n, Describe(shownIcon));
            Fact("sameBanner." + n, shownBanner && shownBanner == firstBanner ? "yes" : "no");
            Fact("sameIcon." + n, shownIcon && shownIcon == firstIcon ? "yes" : "no");
            Fact("firstKept." + n, firstBanner || firstIcon ? "yes" : "no");
        },
        "Pictures", icon, banner);
}

struct ChangeCase {
    const char *what;
    // Changes the two files after the first dialog; returns the paths that
    // the second dialog is given, icon first.
    std::function<std::pair<std::string, std::string>(const std::string &icon,
                                                      const std::string &banner)>
        change;
    const char *banner, *icon;  // what the second dialog shows
    bool same;                  // the first dialog's very pictures
};

const std::vector<ChangeCase> kChanges = {
    { "unchanged",
      [](const std::string &icon, const std::string &banner) {
          return std::make_pair(icon, banner);
      },
      "576x150 #3060a0", "48x48 #3060a0", true },
    { "rewritten in place",
      [](const std::string &icon, const std::string &banner) {
          WritePictureAt(banner, 288, 100, kRed);
          WritePictureAt(icon, 32, 32, kRed);
          return std::make_pair(icon, banner);
      },
      "576x200 #a03030", "32x32 #a03030", false },
    { "rewritten with the same size and modification time",
      [](const std::string &icon, const std::string &banner) {
          for (const auto &[path, width, height] :
               { std::make_tuple(icon, 48, 48), std::make_tuple(banner, 1152, 300) }) {
              struct stat before = FileOf(path);
              WritePictureAt(path, width, height, kRed);
              RestoreTime(path, before);
              if (FileOf(path).st_size != before.st_size)
                  Fact("error", "the rewritten " + path + " has another size");
          }
          return std::make_pair(icon, banner);
      },
      "576x150 #a03030", "48x48 #a03030", false },
    { "replaced by another file with the old times",
      [](const std::string &icon, const std::string &banner) {
          for (const auto &[path, width, height] :
               { std::make_tuple(icon, 48, 48), std::make_tuple(banner, 1152, 300) }) {
              struct stat before = FileOf(path);
              std::string other = path + ".new";
              WritePictureAt(other, width, height, kRed);
              RestoreTime(other, before);
              rename(other.c_str(), path.c_str());
          }
          return std::make_pair(icon, banner);
      },
      "576x150 #a03030", "48x48 #a03030", false },
    { "removed",
      [](const std::string &icon, const std::string &banner) {
          unlink(icon.c_str());
          unlink(banner.c_str());
          return std::make_pair(icon, banner);
      },
      "none", "none", false },
    { "another path to the same pictures",
      [](const std::string &icon, const std::string &banner) {
          std::string otherIcon = icon + ".2", otherBanner = banner + ".2";
          WritePictureAt(otherIcon, 48, 48, kBlue);
          WritePictureAt(otherBanner, 1152, 300, kBlue);
          return std::make_pair(otherIcon, otherBanner);
      },
      "576x150 #3060a0", "48x48 #3060a0", false },
};

// A later dialog in the same process shows what the files hold now: a file
// that has not changed shows the very picture of the dialog before, and any
// change to the file, another path or no file shows what is there now and
// lets the old picture go.
class LaterDialog : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LaterDialog, ShowsTheSamePicturesWhileTheirFilesAreUnchanged)
{
    const ChangeCase &c = GetParam();
    char folder[] = "/tmp/selector-later-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string icon = std::string(folder) + "/icon.bmp",
                      banner = std::string(folder) + "/banner.bmp";
    Transcript run = RunChild([&] {
        WritePictureAt(icon, 48, 48, kBlue);
        WritePictureAt(banner, 1152, 300, kBlue);
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowAndReport(lib, 1, icon, banner);
        auto [secondIcon, secondBanner] = c.change(icon, banner);
        ShowAndReport(lib, 2, secondIcon, secondBanner);
        // A third dialog without pictures lets go of any kept one.
        ShowAndReport(lib, 3, "", "");
    });
    RemoveFolder(folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_EQ(run.Fact("banner.1"), "576x150 #3060a0");
    EXPECT_EQ(run.Fact("icon.1"), "48x48 #3060a0");
    EXPECT_EQ(run.Fact("banner.2"), c.banner);
    EXPECT_EQ(run.Fact("icon.2"), c.icon);
    EXPECT_EQ(run.Fact("sameBanner.2"), c.same ? "yes" : "no");
    EXPECT_EQ(run.Fact("sameIcon.2"), c.same ? "yes" : "no");
    // Pictures that no longer apply are not held on to.
    EXPECT_EQ(run.Fact("firstKept.2"), c.same ? "yes" : "no");
    EXPECT_EQ(run.Fact("banner.3"), "none");
    EXPECT_EQ(run.Fact("icon.3"), "none");
    EXPECT_EQ(run.Fact("firstKept.3"), "no");
}

INSTANTIATE_TEST_SUITE_P(Pictures, LaterDialog, ::testing::ValuesIn(kChanges),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
