// Files that a case hands to the dialog: pictures of any size and kind, and
// a gtkrc.  Each goes to a fresh temporary file, so that cases run side by
// side never share one.
#include "host.h"

#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// A fresh temporary file with `bytes` in it; its path, or "" on error.
static std::string WriteTemporaryFile(const char *kind, const std::string &bytes)
{
    std::string path = std::string("/tmp/selector-") + kind + "-XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0)
        return "";
    bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t) bytes.size();
    close(fd);
    return written ? path : "";
}

std::string WritePicture(int width, int height, const char *format)
{
    std::string path = WriteTemporaryFile("picture", "");
    GdkPixbuf *picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x3060a0ff);
    bool saved = !path.empty() && gdk_pixbuf_save(picture, path.c_str(), format, nullptr, nullptr);
    g_object_unref(picture);
    return saved ? path : "";
}

// ---- A PNG written byte by byte -----------------------------------------------------

static uint32_t Crc32(const std::string &bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static void AppendBigEndian(std::string *bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back((char) (value >> shift));
}

static void AppendChunk(std::string *png, const char *type, const std::string &data)
{
    std::string body = type + data;
    AppendBigEndian(png, (uint32_t) data.size());
    *png += body;
    AppendBigEndian(png, Crc32(body));
}

// The zlib stream of `height` rows of `rowBytes` zero bytes, each after a
// zero filter byte, compressed a row at a time.
static std::string CompressedBlankRows(int height, size_t rowBytes)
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

std::string WriteBlankPng(int width, int height)
{
    std::string header, png = "\x89PNG\r\n\x1a\n";
    AppendBigEndian(&header, (uint32_t) width);
    AppendBigEndian(&header, (uint32_t) height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, no interlace
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "IDAT", CompressedBlankRows(height, ((size_t) width + 7) / 8));
    AppendChunk(&png, "IEND", "");
    return WriteTemporaryFile("picture", png);
}

// ---- Files that a layout names -------------------------------------------------------

// Made on first use, so that a static of a test may ask for them.
static LayoutFiles *layoutFiles;
static pid_t layoutFilesOwner;

// Only the process that made them removes them: its children, which end
// with exit too, leave them to it.
static void RemoveLayoutFiles()
{
    if (getpid() != layoutFilesOwner)
        return;
    for (const std::string *file : { &layoutFiles->fifo, &layoutFiles->picture,
                                     &layoutFiles->hugePicture, &layoutFiles->text })
        unlink(file->c_str());
    rmdir(layoutFiles->folder.c_str());
}

static std::string MoveInto(const std::string &folder, const std::string &path, const char *name)
{
    std::string inside = folder + "/" + name;
    return !path.empty() && rename(path.c_str(), inside.c_str()) == 0 ? inside : "";
}

const LayoutFiles &FilesForLayouts()
{
    char folder[] = "/tmp/selector-layout-files-XXXXXX";

    if (layoutFiles)
        return *layoutFiles;
    layoutFiles = new LayoutFiles;
    if (!mkdtemp(folder))
        return *layoutFiles;
    layoutFilesOwner = getpid();
    atexit(RemoveLayoutFiles);
    layoutFiles->folder = folder;
    layoutFiles->fifo = layoutFiles->folder + "/fifo.png";
    if (mkfifo(layoutFiles->fifo.c_str(), 0600) != 0)
        layoutFiles->fifo = "";
    layoutFiles->picture = MoveInto(folder, WritePicture(24, 24), "picture.png");
    layoutFiles->hugePicture = MoveInto(folder, WriteBlankPng(20000, 20000), "huge.png");
    layoutFiles->text = MoveInto(folder, WriteTemporaryFile("text", "not a picture\n"),
                                 "notes.txt");
    return *layoutFiles;
}

// ---- The toolkit's settings ------------------------------------------------------------

// The toolkit may read the gtkrc again while the process runs; it goes
// when the process ends.
static std::string gtkrcPath;

static void RemoveGtkrc()
{
    unlink(gtkrcPath.c_str());
}

void UseFont(const char *font)
{
    std::string rc = font ? std::string("gtk-font-name = \"") + font + "\"\n" : "";
    if (gtkrcPath.empty())
        atexit(RemoveGtkrc);
    else
        RemoveGtkrc();
    gtkrcPath = WriteTemporaryFile("gtkrc", rc);
    setenv("GTK2_RC_FILES", gtkrcPath.c_str(), 1);
}
