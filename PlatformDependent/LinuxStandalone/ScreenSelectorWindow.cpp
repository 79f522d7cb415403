/*
 * ScreenSelectorWindow.cpp: the dialog's window: the host's title, icon and
 * banner, and a size that fits the screen.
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
 */
#include "ScreenSelectorWindow.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorCompat.h"
#include "ScreenSelectorHost.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* ------------------------------------------------------------------------
 * Pictures from the host's paths
 * ------------------------------------------------------------------------ */

/* The banner is shown 576 pixels wide, the window's default width, unless
 * it would then be taller than 240: such a banner is fitted within 576 x
 * 240, which leaves the lists and buttons about 400 of the window's default
 * 640 pixels. */
#define BANNER_WIDTH 576
#define BANNER_MAX_HEIGHT 240
/* GDK refuses a window icon of 512 x 512 or more, and an X error ends the
 * process for one of 32,768 on a side; window managers show them far
 * smaller anyway. */
#define ICON_MAX_SIDE 256
/* Formats whose decoders hold only the one picture, and so at most
 * PICTURE_MAX_PIXELS of it (4 bytes each) while it is decoded. */
#define PICTURE_MAX_PIXELS (4096 * 4096)
#define PICTURE_MAX_BYTES (32 * 1024 * 1024)

/* Where a picture must fit, and what its header said. */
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
    if (fit->accepted)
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

static void
SetupIcon(GtkWindow *window, const char *iconPath)
{
    PictureFit fit = { ICON_MAX_SIDE, ICON_MAX_SIDE, FALSE, FALSE, 0, 0 };
    GdkPixbuf *icon = LoadPicture(iconPath, &fit, &keptIcon);

    if (icon) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
}

static void
SetupBanner(GtkImage *banner, const char *bannerPath)
{
    PictureFit fit = { BANNER_WIDTH, BANNER_MAX_HEIGHT, TRUE, FALSE, 0, 0 };
    GdkPixbuf *picture = LoadPicture(bannerPath, &fit, &keptBanner);

    if (picture) {
        gtk_image_set_from_pixbuf(banner, picture);
        g_object_unref(picture);
    }
}

/* ------------------------------------------------------------------------
 * Title, icon and banner
 * ------------------------------------------------------------------------ */

void
SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath)
{
    GtkWindow *window =
        GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
    gchar *copy;

    gtk_window_set_title(window, ShownText(title, &copy));
    g_free(copy);
    SetupIcon(window, iconPath);
    SetupBanner(GTK_IMAGE(gtk_builder_get_object(builder, "bannerImage")), bannerPath);
}

/* ------------------------------------------------------------------------
 * A window that fits the screen
 * ------------------------------------------------------------------------ */

/* The values of a window manager's property that are read: four for each
 * of up to 1,024 desktops. */
#define MAX_PROPERTY_VALUES 4096
/* _NET_WORKAREA gives x, y, width and height for each desktop. */
#define WORKAREA_VALUES 4
/* On a screen that the window does not fit, the banner takes at most this
 * share of the work area's height, so that the lists keep some rows. */
#define BANNER_SHARE_OF_HEIGHT 4

/* A CARDINAL property of the root window as longs, the form in which format
 * 32 data comes from the X library; the caller frees it. */
static long *
GetRootCardinals(GdkWindow *root, const char *name, size_t *count)
{
    GdkAtom type;
    gint format = 0, length = 0;
    guchar *data = NULL;

    *count = 0;
    if (!gdk_property_get(root, gdk_atom_intern(name, FALSE),
                          gdk_atom_intern("CARDINAL", FALSE), 0, MAX_PROPERTY_VALUES, FALSE, &type,
                          &format, &length, &data))
        return NULL;
    if (format == 32 && length > 0)
        *count = (size_t) length / sizeof(long);
    return (long *) data;
}

/* The part of the window's monitor that a window manager leaves free of
 * panels (_NET_WORKAREA of the current desktop), or the whole monitor
 * without one.  The monitor is the pointer's, as for a centred window. */
static void
GetWorkArea(GtkWindow *window, GdkRectangle *area)
{
    GdkScreen *screen = gtk_window_get_screen(window);
    GdkWindow *root = gdk_screen_get_root_window(screen);
    size_t desktops = 0, values = 0, desktop = 0;
    long *current = GetRootCardinals(root, "_NET_CURRENT_DESKTOP", &desktops);
    long *workArea = GetRootCardinals(root, "_NET_WORKAREA", &values);
    GdkRectangle clear, both;
    gint x = 0, y = 0;

    gdk_display_get_pointer(gdk_screen_get_display(screen), NULL, &x, &y, NULL);
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, x, y), area);

    if (desktops > 0 && current[0] >= 0 && (size_t) current[0] < values / WORKAREA_VALUES)
        desktop = (size_t) current[0];
    if (values >= WORKAREA_VALUES) {
        const long *desk = &workArea[WORKAREA_VALUES * desktop];
        clear.x = (gint) desk[0];
        clear.y = (gint) desk[1];
        clear.width = (gint) desk[2];
        clear.height = (gint) desk[3];
        /* A work area off this monitor says nothing about it. */
        if (gdk_rectangle_intersect(area, &clear, &both))
            *area = both;
    }
    g_free(current);
    g_free(workArea);
}

/* The banner is the one part of the window that cannot scroll.  On a
 * screen where the window does not fit, it takes at most a quarter of the
 * work area's height, so that the lists keep some rows, and less when the
 * window cannot shrink enough otherwise; it keeps its shape. */
static void
FitBanner(GtkWindow *window, GtkRequisition *needed, const GdkRectangle *area)
{
    GtkImage *banner = GTK_IMAGE(LayoutWidget("bannerImage", GTK_TYPE_IMAGE));
    GdkPixbuf *picture, *smaller;
    gint width, height, widthLeft, heightLeft;
    double scale;

    if (!banner || gtk_image_get_storage_type(banner) != GTK_IMAGE_PIXBUF)
        return;
    picture = gtk_image_get_pixbuf(banner);
    width = gdk_pixbuf_get_width(picture);
    height = gdk_pixbuf_get_height(picture);
    widthLeft = width - MAX(needed->width - area->width, 0);
    heightLeft = MIN(height - MAX(needed->height - area->height, 0), area->height / BANNER_SHARE_OF_HEIGHT);
    scale = MIN((double) widthLeft / width, (double) heightLeft / height);
    if (scale >= 1.0)
        return;
    smaller = gdk_pixbuf_scale_simple(picture, MAX((gint) (width * scale), 1),
                                      MAX((gint) (height * scale), 1), GDK_INTERP_BILINEAR);
    if (!smaller)
        return;
    gtk_image_set_from_pixbuf(banner, smaller);
    g_object_unref(smaller);
    gtk_widget_size_request(GTK_WIDGET(window), needed);
}

/* The pages' content, in a large font, can be wider or taller than any
 * screen: it scrolls then, in a scrolled window that takes the pages'
 * place in their box, so that the buttons stay on screen. */
static void
ScrollPages(void)
{
    GtkWidget *pages = LayoutWidget("notebook1", GTK_TYPE_NOTEBOOK);
    GtkWidget *box = pages ? gtk_widget_get_parent(pages) : NULL;
    GtkWidget *scroller;
    gboolean expand, fill;
    guint padding;
    GtkPackType packType;
    gint position;

    if (!box || !GTK_IS_BOX(box))
        return;
    gtk_box_query_child_packing(GTK_BOX(box), pages, &expand, &fill, &padding, &packType);
    gtk_container_child_get(GTK_CONTAINER(box), pages, "position", &position, NULL);
    scroller = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    g_object_ref(pages);
    gtk_container_remove(GTK_CONTAINER(box), pages);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroller), pages);
    g_object_unref(pages);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scroller))),
                                 GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(box), scroller, expand, fill, padding);
    gtk_box_set_child_packing(GTK_BOX(box), scroller, expand, fill, padding, packType);
    gtk_box_reorder_child(GTK_BOX(box), scroller, position);
}

/* A row of buttons of equal cells is as wide as four of its widest: with
 * a large font, wider than the screen.  Unequal cells keep Cancel at the
 * left end and OK at the right. */
static void
NarrowButtonRow(gint areaWidth)
{
    GtkWidget *ok = LayoutWidget("playButton", GTK_TYPE_BUTTON);
    GtkWidget *row = ok ? gtk_widget_get_parent(ok) : NULL;
    GtkRequisition needed;

    if (!row || !GTK_IS_BOX(row) || !gtk_box_get_homogeneous(GTK_BOX(row)))
        return;
    gtk_widget_size_request(row, &needed);
    if (needed.width > areaWidth)
        gtk_box_set_homogeneous(GTK_BOX(row), FALSE);
}

void
FitWindowToWorkArea(void)
{
    GtkWindow *window =
        GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
    GdkRectangle area;
    GtkRequisition needed;
    gint width, height;

    GetWorkArea(window, &area);
    gtk_window_get_default_size(window, &width, &height);
    gtk_widget_size_request(GTK_WIDGET(window), &needed);
    if (MAX(width, needed.width) <= area.width && MAX(height, needed.height) <= area.height)
        return;

    if (needed.width > area.width || needed.height > area.height) {
        ScrollPages();
        NarrowButtonRow(area.width);
        gtk_widget_size_request(GTK_WIDGET(window), &needed);
    }
    FitBanner(window, &needed, &area);
    width = MIN(MAX(width, needed.width), area.width);
    height = MIN(MAX(height, needed.height), area.height);
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, area.x + MAX(area.width - width, 0) / 2,
                    area.y + MAX(area.height - height, 0) / 2);
}
