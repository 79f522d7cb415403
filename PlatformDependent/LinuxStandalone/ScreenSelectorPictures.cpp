/*
 * ScreenSelectorPictures.cpp: the window's icon and banner, read from the
 * host's paths, fitted to the size they are shown at, and kept for the next
 * dialog.
 *
 * The two pictures come from paths that the host gives, and any file may be
 * there.  A picture is read from a descriptor that is known to be a regular
 * file, and its size is read from its header before any pixel is decoded:
 * one that is not a PNG, JPEG or BMP file, has more than PICTURE_MAX_PIXELS
 * pixels or more than PICTURE_MAX_BYTES bytes is left out, as a missing one
 * is.  The loader scales the others to the size that they are shown at.
 *
 * Decoding and scaling the banner is most of what a later dialog in the
 * same process costs, so each of the two pictures is kept as fitted, one of
 * each, and shown again while its path names the same file, unchanged: the
 * same device and inode, size, and modification and change times.  Another
 * path, or a file that changed, went or cannot be read, lets the kept
 * picture go, and so does the end of the process.
 *
 * The files that a host's layout names are held to the same limits before
 * the builder reads them, from their headers alone.
 */
#include "ScreenSelectorPictures.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorLayout.h" /* generated from ScreenSelector.ui */

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The banner is shown 576 pixels wide, the window's default width, unless
 * it would then be taller than 240: such a banner is fitted within 576 x
 * 240, which leaves the lists and buttons about 400 of the window's default
 * 640 pixels. */
#define BANNER_WIDTH 576
#define BANNER_MAX_HEIGHT 240
static_assert(BANNER_WIDTH == LAYOUT_DEFAULT_WIDTH,
              "the banner is as wide as the layout's window by default");
/* GDK refuses a window icon of 512 x 512 or more, and an X error ends the
 * process for one of 32,768 on a side; window managers show them far
 * smaller anyway. */
#define ICON_MAX_SIDE 256
/* Formats whose decoders hold only the one picture, and so at most
 * PICTURE_MAX_PIXELS of it (4 bytes each) while it is decoded. */
#define PICTURE_MAX_PIXELS (4096 * 4096)
#define PICTURE_MAX_BYTES (32 * 1024 * 1024)

/* Where a picture must fit, and what its header said.  A box of no size
 * only has the header read. */
typedef struct {
    int maxWidth, maxHeight;
    gboolean fillWidth; /* scaled up or down to maxWidth where maxHeight allows */
    gboolean accepted;  /* its size and format were read and are sound */
    int width, height;  /* the size it is shown at */
} PictureFit;

static const char *const plainFormats[] = { "png", "jpeg", "bmp" };

/* A picture as it was last fitted, and the file it came from. */
typedef struct {
    gchar *path;
    struct stat64 file;
    GdkPixbuf *picture; /* null: none kept */
} KeptPicture;

/* Not the current dialog's state: kept from one dialog to the next, on
 * purpose, until the process ends. */
static KeptPicture keptIcon, keptBanner;

/* The picture's size within the box, its aspect ratio kept, never under one
 * pixel on a side. */
static void
FitPicture(const PictureFit *fit, int width, int height, int *fitWidth, int *fitHeight)
{
    double scale = fit->fillWidth ? (double) fit->maxWidth / width : 1.0;

    scale = MIN(scale, (double) fit->maxWidth / width);
    scale = MIN(scale, (double) fit->maxHeight / height);
    *fitWidth = MAX(1, (int) (width * scale + 0.5));
    *fitHeight = MAX(1, (int) (height * scale + 0.5));
}

static gboolean
IsPlainFormat(GdkPixbufLoader *loader)
{
    GdkPixbufFormat *format = gdk_pixbuf_loader_get_format(loader);
    gchar *name = format ? gdk_pixbuf_format_get_name(format) : NULL;
    gboolean plain = FALSE;

    for (size_t i = 0; name && i < G_N_ELEMENTS(plainFormats); i++)
        plain = plain || strcmp(name, plainFormats[i]) == 0;
    g_free(name);
    return plain;
}

/* The decoder asks for the size to decode at once it has read the header,
 * before it allocates anything; a size of 0 x 0 makes it stop. */
static void
OnPictureSizePrepared(GdkPixbufLoader *loader, int width, int height, gpointer data)
{
    PictureFit *fit = (PictureFit *) data;

    fit->accepted = width > 0 && height > 0 &&
                    (gint64) width * height <= PICTURE_MAX_PIXELS && IsPlainFormat(loader);
    fit->width = fit->height = 0;
    if (fit->accepted && fit->maxWidth > 0)
        FitPicture(fit, width, height, &fit->width, &fit->height);
    gdk_pixbuf_loader_set_size(loader, fit->width, fit->height);
}

/* O_NONBLOCK: opening a FIFO would wait for a writer.  What the path names
 * at the moment of opening is what is looked at, so nothing can be swapped
 * in between; *info is that file's. */
static int
OpenRegularFile(const char *path, struct stat64 *info)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd >= 0 && (FSTAT64(fd, info) != 0 || !S_ISREG(info->st_mode) ||
                    info->st_size > PICTURE_MAX_BYTES)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

/* Hands the file to the loader until its end; false on a read error, a
 * file that grew past PICTURE_MAX_BYTES, or a picture that the loader
 * refused or failed to decode. */
static gboolean
FeedLoader(GdkPixbufLoader *loader, int fd)
{
    guchar chunk[16384]; /* any size works; a few reads for most pictures */
    gsize total = 0;

    for (;;) {
        gssize got = read(fd, chunk, sizeof chunk);

        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        total += (gsize) got;
        if (total > PICTURE_MAX_BYTES ||
            !gdk_pixbuf_loader_write(loader, chunk, (gsize) got, NULL))
            return FALSE;
    }
}

/* The picture in the open file `fd` fitted as `fit` says, or null. */
static GdkPixbuf *
DecodePicture(int fd, PictureFit *fit)
{
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    GdkPixbuf *picture = NULL, *decoded;
    gboolean loaded;

    fit->accepted = FALSE;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnPictureSizePrepared), fit);
    loaded = FeedLoader(loader, fd);
    /* Closed in every case, since the loader warns when it is dropped
     * open; a small file is only looked at when it is closed. */
    loaded = gdk_pixbuf_loader_close(loader, NULL) && loaded && fit->accepted;
    decoded = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : NULL;
    /* The loader scales to the size asked for; a decoder that ignored it
     * is caught here. */
    if (decoded && gdk_pixbuf_get_width(decoded) == fit->width &&
        gdk_pixbuf_get_height(decoded) == fit->height)
        picture = GDK_PIXBUF(g_object_ref(decoded));
    else if (decoded)
        picture = gdk_pixbuf_scale_simple(decoded, fit->width, fit->height,
                                          GDK_INTERP_BILINEAR);
    g_object_unref(loader);
    return picture;
}

static void
ForgetPicture(KeptPicture *kept)
{
    g_free(kept->path);
    if (kept->picture)
        g_object_unref(kept->picture);
    memset(kept, 0, sizeof *kept);
}

/* The same file as the kept picture's, and not written to since: a file
 * that is replaced or rewritten gets another inode or change time. */
static gboolean
IsKeptFile(const KeptPicture *kept, const char *path, const struct stat64 *file)
{
    return kept->picture && strcmp(kept->path, path) == 0 &&
           kept->file.st_dev == file->st_dev && kept->file.st_ino == file->st_ino &&
           kept->file.st_size == file->st_size &&
           kept->file.st_mtim.tv_sec == file->st_mtim.tv_sec &&
           kept->file.st_mtim.tv_nsec == file->st_mtim.tv_nsec &&
           kept->file.st_ctim.tv_sec == file->st_ctim.tv_sec &&
           kept->file.st_ctim.tv_nsec == file->st_ctim.tv_nsec;
}

/* The picture at `path` fitted as `fit` says, or null: the kept one while
 * the file is unchanged, which then keeps the new one instead.  The caller
 * owns a reference. */
static GdkPixbuf *
LoadPicture(const char *path, PictureFit *fit, KeptPicture *kept)
{
    struct stat64 file;
    int fd = OpenRegularFile(path, &file);
    GdkPixbuf *picture;

    if (fd >= 0 && IsKeptFile(kept, path, &file)) {
        close(fd);
        return GDK_PIXBUF(g_object_ref(kept->picture));
    }
    ForgetPicture(kept);
    if (fd < 0)
        return NULL;
    picture = DecodePicture(fd, fit);
    close(fd);
    if (picture) {
        kept->path = g_strdup(path);
        kept->file = file;
        kept->picture = GDK_PIXBUF(g_object_ref(picture));
    }
    return picture;
}

/* The kept pictures go as the process ends, so that a process that shows
 * one dialog holds no more at its end than it did before they were kept. */
__attribute__((destructor)) static void
ForgetKeptPictures(void)
{
    ForgetPicture(&keptIcon);
    ForgetPicture(&keptBanner);
}

/* ------------------------------------------------------------------------
 * The window's two pictures
 * ------------------------------------------------------------------------ */

GdkPixbuf *
LoadIconPicture(const char *path)
{
    PictureFit fit = { ICON_MAX_SIDE, ICON_MAX_SIDE, FALSE, FALSE, 0, 0 };

    return LoadPicture(path, &fit, &keptIcon);
}

GdkPixbuf *
LoadBannerPicture(const char *path)
{
    PictureFit fit = { BANNER_WIDTH, BANNER_MAX_HEIGHT, TRUE, FALSE, 0, 0 };

    return LoadPicture(path, &fit, &keptBanner);
}

/* ------------------------------------------------------------------------
 * Files that a layout names
 * ------------------------------------------------------------------------ */

gboolean
IsShowablePicture(const char *path)
{
    PictureFit fit = { 0, 0, FALSE, FALSE, 0, 0 };
    struct stat64 file;
    int fd = OpenRegularFile(path, &file);
    GdkPixbufLoader *loader;

    if (fd < 0)
        return FALSE;
    loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnPictureSizePrepared), &fit);
    FeedLoader(loader, fd); /* ends where the header's size stops the decoder */
    gdk_pixbuf_loader_close(loader, NULL);
    g_object_unref(loader);
    close(fd);
    return fit.accepted;
}

gboolean
IsReadableFile(const char *path)
{
    struct stat64 file;
    int fd = OpenRegularFile(path, &file);

    if (fd < 0)
        return FALSE;
    close(fd);
    return TRUE;
}
