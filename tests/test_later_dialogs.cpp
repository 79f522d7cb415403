// A later dialog in the same process shows what its picture files hold now,
// as a first dialog does: a file that has not changed shows the very
// picture of the dialog before, and any change to the file, another path or
// no file shows what is there now and lets the old picture go.
#include "rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

namespace {

const guint32 kBlue = 0x3060a0ff, kRed = 0xa03030ff;

// A picture of one colour, written over whatever `path` holds (the same
// inode when there is a file).  BMP: its size in bytes follows from its
// size in pixels alone.
void WritePicture(const std::string &path, int width, int height, guint32 rgba)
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

GdkPixbuf *ShownBanner()
{
    GtkImage *image = GTK_IMAGE(Widget("bannerImage"));
    return gtk_image_get_storage_type(image) == GTK_IMAGE_PIXBUF ? gtk_image_get_pixbuf(image)
                                                                  : nullptr;
}

GdkPixbuf *ShownIcon()
{
    return gtk_window_get_icon(GTK_WINDOW(Widget("screenSelectorWindow")));
}

// The first dialog's pictures, cleared when they are finalized.
gpointer firstBanner, firstIcon;

// Reports the dialog's pictures as "banner.N", "icon.N", whether each is
// the first dialog's very picture ("sameBanner.N", "sameIcon.N") and
// whether the first dialog's still exists, then presses OK.
void ShowAndReport(const Library &lib, int dialog, const std::string &icon,
                   const std::string &banner)
{
    RunScript({ WaitForDialog(), Do([dialog] {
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
                    Click("playButton");
                }) });
    OpenDialog(lib, "Pictures", icon, banner);
}

struct Case {
    const char *what;
    // Changes the two files after the first dialog; returns the paths that
    // the second dialog is given, icon first.
    std::function<std::pair<std::string, std::string>(const std::string &icon,
                                                      const std::string &banner)>
        change;
    const char *banner, *icon;  // what the second dialog shows
    bool same;                  // the first dialog's very pictures
};

TEST(LaterDialogs, PicturesAreTheFirstDialogsWhileTheirFilesAreUnchanged)
{
    const std::vector<Case> cases = {
        { "unchanged",
          [](const std::string &icon, const std::string &banner) {
              return std::make_pair(icon, banner);
          },
          "576x150 #3060a0", "48x48 #3060a0", true },
        { "rewritten in place",
          [](const std::string &icon, const std::string &banner) {
              WritePicture(banner, 288, 100, kRed);
              WritePicture(icon, 32, 32, kRed);
              return std::make_pair(icon, banner);
          },
          "576x200 #a03030", "32x32 #a03030", false },
        { "rewritten with the same size and modification time",
          [](const std::string &icon, const std::string &banner) {
              for (const auto &[path, width, height] :
                   { std::make_tuple(icon, 48, 48), std::make_tuple(banner, 1152, 300) }) {
                  struct stat before = FileOf(path);
                  WritePicture(path, width, height, kRed);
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
                  WritePicture(other, width, height, kRed);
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
              WritePicture(otherIcon, 48, 48, kBlue);
              WritePicture(otherBanner, 1152, 300, kBlue);
              return std::make_pair(otherIcon, otherBanner);
          },
          "576x150 #3060a0", "48x48 #3060a0", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char folder[] = "/tmp/selector-later-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        const std::string icon = std::string(folder) + "/icon.bmp",
                          banner = std::string(folder) + "/banner.bmp";
        Transcript run = RunChild([&] {
            WritePicture(icon, 48, 48, kBlue);
            WritePicture(banner, 1152, 300, kBlue);
            Library lib = OpenLibrary();
            RegisterHost(lib);
            ShowAndReport(lib, 1, icon, banner);
            auto [secondIcon, secondBanner] = c.change(icon, banner);
            ShowAndReport(lib, 2, secondIcon, secondBanner);
            // A third dialog without pictures lets go of any kept one.
            ShowAndReport(lib, 3, "", "");
        });
        std::string remove = std::string("rm -rf '") + folder + "'";
        EXPECT_EQ(system(remove.c_str()), 0);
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
}

}  // namespace
