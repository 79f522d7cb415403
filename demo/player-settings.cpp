/*
 * The sample player's settings: the key file (parsing it, checking it,
 * the built-in default for what it lacks, messages with line numbers), a
 * save's changes to its text, and the settings file (whether it can be
 * written, saving it safely).  See sample-player.h.
 *
 * Sections follow the data: the key file, the changed values written into
 * its text, then the file it lives in.
 */
#include "sample-player.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* ------------------------------------------------------------------------
 * Settings: a GLib key file
 * ------------------------------------------------------------------------ */

static const char defaultSettings[] =
    "# Settings of " GAME_TITLE ", read and written by " PROGRAM ".\n"
    "\n"
    "[Graphics]\n"
    "# The resolutions offered, WIDTHxHEIGHT, in the order shown.\n"
    "Resolutions=640x480;800x600;1024x768;1280x720;1280x1024;1366x768;1600x900;1920x1080;\n"
    "Resolution=1280x720\n"
    "Windowed=false\n"
    "# Quality levels, lowest first; Quality names the current one.\n"
    "QualityLevels=Low;Medium;High;Very High;Ultra;\n"
    "Quality=High\n"
    "\n"
    "[Input]\n"
    "# One line per axis: NAME=PRIMARY;SECONDARY; where a binding is a key\n"
    "# name as X names it (w, space, Shift_L) or \"mouse N\".\n"
    "Move Forward=w;Up;\n"
    "Move Back=s;Down;\n"
    "Strafe Left=a;Left;\n"
    "Strafe Right=d;Right;\n"
    "Jump=space;;\n"
    "Crouch=c;Control_L;\n"
    "Sprint=Shift_L;;\n"
    "Fire=mouse 1;Return;\n"
    "Aim=mouse 3;;\n"
    "Reload=r;;\n"
    "Use=e;;\n"
    "Map=m;Tab;\n";

const char *settingsPath;          /* null: the built-in default, never saved */
static const char *settingsSource; /* how messages name the settings */
static const char *settingsText;   /* the text loaded: line numbers, and a save */
static GKeyFile *settings;         /* what the player reads from that text */
static GKeyFile *defaults;         /* the built-in settings, for keys it lacks */
static char *savePath;             /* settingsPath with its links followed */
static mode_t saveMode;            /* the saved file keeps the mode it had */

static VelquinResolution *resolutionEntries;
VelquinResolutionList resolutionList;
static gint32 loadedWidth, loadedHeight;
gint32 currentWidth, currentHeight;
static gboolean loadedWindowed;
gboolean windowed;

static char **qualityNames;
static VelquinString *qualityTexts;
VelquinStringList qualityList;
static gint32 loadedQuality; /* -1: Quality names no level */
gint32 currentQuality;       /* -1: Quality names no level */

char **axisNames;
static char **loadedPrimary, **loadedSecondary;
static gboolean builtInAxes; /* the file has no [Input] */
char **primaryBindings;
char **secondaryBindings;
gint32 axisCount;

/* The name of the key on a "key=value" line, stripped, in `line` itself;
 * null for comments, group headers and lines without "=". */
static char *
LineKey(char *line)
{
    char *equals = strchr(line, '=');

    if (line[0] == '#' || line[0] == '[' || !equals)
        return NULL;
    *equals = '\0';
    return g_strstrip(line);
}

/* Whether the header `line` opens `group`. */
static gboolean
IsGroupHeader(const char *line, const char *group)
{
    size_t length = strlen(group);

    return line[0] == '[' && strncmp(line + 1, group, length) == 0 &&
           line[length + 1] == ']' && line[length + 2] == '\0';
}

/* The index of the line among `lines` on which `key` of `group` (or, with
 * no key, the group's header) stands; -1 when it is not there. */
static int
FindLine(char *const *lines, const char *group, const char *key)
{
    gboolean inGroup = FALSE;
    int found = -1;

    for (int i = 0; lines[i] && found < 0; i++) {
        char *line = g_strstrip(g_strdup(lines[i]));

        if (line[0] == '[') {
            inGroup = IsGroupHeader(line, group);
            if (inGroup && !key)
                found = i;
        } else if (inGroup && key) {
            const char *name = LineKey(line);
            if (name && strcmp(name, key) == 0)
                found = i;
        }
        g_free(line);
    }
    return found;
}

/* The line on which `key` of `group` (or, with no key, the group's header)
 * stands in the settings text; 0 when it is not there. */
static int
SettingsLine(const char *group, const char *key)
{
    char **lines = g_strsplit(settingsText, "\n", -1);
    int index = FindLine(lines, group, key);

    g_strfreev(lines);
    return index + 1;
}

/* The first line at which the key file parser gives up, found by parsing
 * ever longer beginnings of the text; 0 when the whole text parses. */
static int
UnparsableLine(const char *text)
{
    GKeyFile *probe = g_key_file_new();
    const char *end = text;
    int line = 0;

    for (int number = 1; !line; number++) {
        end = strchr(end, '\n');
        gsize length = end ? (gsize) (end - text) : strlen(text);

        if (!g_key_file_load_from_data(probe, text, length, G_KEY_FILE_NONE, NULL))
            line = number;
        if (!end)
            break;
        end++;
    }
    g_key_file_free(probe);
    return line;
}

/* Prints "sample-player: SOURCE:LINE: message". */
static void
PrintSettingsMessage(int line, const char *format, va_list args)
{
    fprintf(stderr, "%s: %s", PROGRAM, settingsSource);
    if (line > 0)
        fprintf(stderr, ":%d", line);
    fputs(": ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

/* A settings message that stops the player; returns FALSE. */
static gboolean G_GNUC_PRINTF(2, 3)
SettingsError(int line, const char *format, ...)
{
    va_list args;

    va_start(args, format);
    PrintSettingsMessage(line, format, args);
    va_end(args);
    return FALSE;
}

/* A settings message after which the player goes on. */
static void G_GNUC_PRINTF(2, 3)
SettingsWarning(int line, const char *format, ...)
{
    va_list args;
    char *warning = g_strconcat("warning: ", format, NULL);

    va_start(args, format);
    PrintSettingsMessage(line, warning, args);
    va_end(args);
    g_free(warning);
}

static gboolean
KeyError(const char *group, const char *key, GError *error)
{
    int line = SettingsLine(group, key);

    if (!line)
        line = SettingsLine(group, NULL);
    SettingsError(line, "%s", error->message);
    g_error_free(error);
    return FALSE;
}

/* Keys that the player reads: every axis of [Input] (a translation such
 * as "Jump[de]" is not one), and the five of [Graphics]. */
static gboolean
IsReadKey(const char *group, const char *key)
{
    static const char *const graphicsKeys[] = {
        "Resolutions", "Resolution", "Windowed", "QualityLevels", "Quality",
    };

    if (strcmp(group, "Input") == 0)
        return !strchr(key, '[');
    if (strcmp(group, "Graphics") != 0)
        return FALSE;
    for (size_t i = 0; i < G_N_ELEMENTS(graphicsKeys); i++)
        if (strcmp(key, graphicsKeys[i]) == 0)
            return TRUE;
    return FALSE;
}

/* A key that the player reads may stand only once: the key file would keep
 * both lines, show the second value twice and save it twice. */
static gboolean
CheckDuplicateKeys(const char *text)
{
    char **lines = g_strsplit(text, "\n", -1);
    GHashTable *seen = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    const char *group = "";
    gboolean unique = TRUE;

    for (int i = 0; lines[i] && unique; i++) {
        char *line = g_strstrip(lines[i]);
        const char *key = LineKey(line);
        char *where;
        int first;

        if (line[0] == '[')
            group = IsGroupHeader(line, "Input") ? "Input"
                    : IsGroupHeader(line, "Graphics") ? "Graphics" : "";
        if (!key || !IsReadKey(group, key))
            continue;
        where = g_strconcat(group, "\n", key, NULL);
        first = GPOINTER_TO_INT(g_hash_table_lookup(seen, where));
        if (first) {
            unique = SettingsError(i + 1, "%s \"%s\" is set again (first on line %d); "
                                   "keep one of the two lines",
                                   strcmp(group, "Input") == 0 ? "axis" : "key", key, first);
            g_free(where);
        } else {
            g_hash_table_insert(seen, where, GINT_TO_POINTER(i + 1));
        }
    }
    g_hash_table_destroy(seen);
    g_strfreev(lines);
    return unique;
}

/* The built-in settings, parsed once. */
static GKeyFile *
Defaults(void)
{
    if (!defaults) {
        defaults = g_key_file_new();
        g_key_file_load_from_data(defaults, defaultSettings, strlen(defaultSettings),
                                  G_KEY_FILE_NONE, NULL);
    }
    return defaults;
}

/* Where `key` of `group` is read from: the settings, or the built-in ones
 * when the settings lack it, with a warning that names it. */
static GKeyFile *
SourceOf(const char *group, const char *key)
{
    char *value;

    if (g_key_file_has_key(settings, group, key, NULL))
        return settings;
    value = g_key_file_get_value(Defaults(), group, key, NULL);
    SettingsWarning(SettingsLine(group, NULL), "%s is missing from [%s]; using the "
                    "built-in %s=%s", key, group, key, value ? value : "");
    g_free(value);
    return Defaults();
}

/* A list of `group`/`key` in `file` with each item stripped: "640x480;
 * 800x600" reads as two items.  Reports and returns null on an error. */
static char **
GetList(GKeyFile *file, const char *group, const char *key, gsize *count)
{
    GError *error = NULL;
    char **items = g_key_file_get_string_list(file, group, key, count, &error);

    if (error) {
        KeyError(group, key, error);
        return NULL;
    }
    for (gsize i = 0; i < *count; i++)
        g_strstrip(items[i]);
    return items;
}

static char *
GetString(const char *group, const char *key)
{
    GError *error = NULL;
    char *value = g_key_file_get_string(SourceOf(group, key), group, key, &error);

    if (error) {
        KeyError(group, key, error);
        return NULL;
    }
    return g_strstrip(value);
}

static gboolean
GetBoolean(const char *group, const char *key, gboolean *value)
{
    GKeyFile *file = SourceOf(group, key);
    GError *error = NULL;
    char *text;

    *value = g_key_file_get_boolean(file, group, key, &error);
    if (!error)
        return TRUE;
    if (!g_error_matches(error, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_INVALID_VALUE))
        return KeyError(group, key, error);
    g_error_free(error);
    text = g_key_file_get_value(file, group, key, NULL);
    SettingsError(SettingsLine(group, key), "%s is \"%s\"; it takes true or false",
                  key, text ? text : "");
    g_free(text);
    return FALSE;
}

#define DIMENSION_RANGE "width and height are whole numbers from 1 to 2147483647"

/* Digits, at least one. */
static const char *
SkipDigits(const char *text)
{
    const char *end = text;

    while (g_ascii_isdigit(*end))
        end++;
    return end > text ? end : NULL;
}

/* A positive number that fits a signed 32-bit integer, digits only. */
static gboolean
ParseDimension(const char *text, gint32 *value)
{
    char *end;
    guint64 number = g_ascii_strtoull(text, &end, 10);

    *value = (gint32) MIN(number, (guint64) G_MAXINT32);
    return number > 0 && number <= G_MAXINT32;
}

/* "1280x720"; reports what is wrong with anything else, at `line`. */
static gboolean
ParseResolution(const char *text, int line, VelquinResolution *size)
{
    const char *x = SkipDigits(text);
    const char *end = x && *x == 'x' ? SkipDigits(x + 1) : NULL;

    if (!end || *end != '\0')
        return SettingsError(line, "resolution \"%s\" is not WIDTHxHEIGHT", text);
    if (!ParseDimension(text, &size->width) || !ParseDimension(x + 1, &size->height))
        return SettingsError(line, "resolution \"%s\" is out of range: " DIMENSION_RANGE,
                             text);
    return TRUE;
}

static gboolean
IsOffered(gint32 width, gint32 height)
{
    for (const VelquinResolution *r = resolutionList.begin; r < resolutionList.end; r++)
        if (r->width == width && r->height == height)
            return TRUE;
    return FALSE;
}

/* The dialog shows only resolutions of the list and ticks Windowed only
 * when it has one to show, so a current resolution missing from the list
 * is offered as its last row: a plain OK then keeps it. */
static void
OfferCurrentResolution(void)
{
    int line = SettingsLine("Graphics", "Resolution");
    gboolean empty = resolutionList.begin == resolutionList.end;

    if (IsOffered(currentWidth, currentHeight))
        return;
    if (empty)
        SettingsWarning(SettingsLine("Graphics", "Resolutions"),
                        "Resolutions is empty; the dialog offers only the %dx%d "
                        "of Resolution (line %d)", currentWidth, currentHeight, line);
    else
        SettingsWarning(line, "Resolution %dx%d is not in Resolutions; the dialog "
                        "offers it as the last row", currentWidth, currentHeight);
    resolutionEntries[resolutionList.end - resolutionList.begin].width = currentWidth;
    resolutionEntries[resolutionList.end - resolutionList.begin].height = currentHeight;
    resolutionList.end++;
}

static gboolean
LoadResolutions(void)
{
    gsize count;
    char **texts = GetList(SourceOf("Graphics", "Resolutions"), "Graphics", "Resolutions",
                           &count);
    char *current;
    VelquinResolution size;
    int line = SettingsLine("Graphics", "Resolutions");
    gboolean parsed = TRUE;

    if (!texts)
        return FALSE;
    /* One spare entry for OfferCurrentResolution. */
    resolutionEntries = g_new0(VelquinResolution, count + 1);
    for (gsize i = 0; parsed && i < count; i++)
        parsed = ParseResolution(texts[i], line, &resolutionEntries[i]);
    g_strfreev(texts);
    if (!parsed)
        return FALSE;
    resolutionList.begin = resolutionEntries;
    resolutionList.end = resolutionEntries + count;

    current = GetString("Graphics", "Resolution");
    if (!current)
        return FALSE;
    parsed = ParseResolution(current, SettingsLine("Graphics", "Resolution"), &size);
    g_free(current);
    if (!parsed || !GetBoolean("Graphics", "Windowed", &windowed))
        return FALSE;
    currentWidth = loadedWidth = size.width;
    currentHeight = loadedHeight = size.height;
    loadedWindowed = windowed;
    OfferCurrentResolution();
    return TRUE;
}

/* A Quality that names no level leaves the dialog with nothing selected,
 * and the dialog hands a level back only when the person picks one. */
static gboolean
LoadQualityLevels(void)
{
    gsize count;
    char *current;

    qualityNames = GetList(SourceOf("Graphics", "QualityLevels"), "Graphics",
                           "QualityLevels", &count);
    if (!qualityNames)
        return FALSE;
    current = GetString("Graphics", "Quality");
    if (!current)
        return FALSE;

    qualityTexts = g_new0(VelquinString, count + 1);
    currentQuality = -1;
    for (gsize i = 0; i < count; i++) {
        qualityTexts[i].chars = qualityNames[i];
        if (currentQuality < 0 && strcmp(qualityNames[i], current) == 0)
            currentQuality = (gint32) i;
    }
    loadedQuality = currentQuality;
    if (currentQuality < 0)
        SettingsWarning(SettingsLine("Graphics", "Quality"),
                        "Quality \"%s\" is not in QualityLevels; the dialog selects no "
                        "level, and it stays unless one is picked", current);
    g_free(current);
    qualityList.begin = qualityTexts;
    qualityList.end = qualityTexts + count;
    return TRUE;
}

/* Each key of [Input] is an axis, in the order of the file; translations
 * ("Jump[de]") are left to the file.  A file without [Input] has the
 * built-in axes. */
static gboolean
LoadAxes(void)
{
    GKeyFile *file = settings;
    GError *error = NULL;
    gsize count;
    char **keys;

    if (!g_key_file_has_group(settings, "Input")) {
        SettingsWarning(0, "[Input] is missing; using the built-in axes");
        file = Defaults();
        builtInAxes = TRUE;
    }
    keys = g_key_file_get_keys(file, "Input", &count, &error);
    if (error)
        return KeyError("Input", NULL, error);
    axisNames = g_new0(char *, count + 1);
    primaryBindings = g_new0(char *, count + 1);
    secondaryBindings = g_new0(char *, count + 1);
    for (gsize i = 0; keys[i]; i++) {
        gsize bindings;
        char **texts;

        if (!IsReadKey("Input", keys[i]))
            continue;
        texts = GetList(file, "Input", keys[i], &bindings);
        if (!texts) {
            g_strfreev(keys);
            return FALSE;
        }
        if (bindings > 2) {
            g_strfreev(texts);
            SettingsError(SettingsLine("Input", keys[i]),
                          "axis \"%s\" has more than two bindings", keys[i]);
            g_strfreev(keys);
            return FALSE;
        }
        axisNames[axisCount] = g_strdup(keys[i]);
        primaryBindings[axisCount] = g_strdup(bindings > 0 ? texts[0] : "");
        secondaryBindings[axisCount] = g_strdup(bindings > 1 ? texts[1] : "");
        axisCount++;
        g_strfreev(texts);
    }
    g_strfreev(keys);
    loadedPrimary = g_strdupv(primaryBindings);
    loadedSecondary = g_strdupv(secondaryBindings);
    return TRUE;
}

static gboolean
ParseSettings(const char *text)
{
    GError *error = NULL;

    settingsText = text;
    settings = g_key_file_new();
    if (!g_key_file_load_from_data(settings, text, strlen(text),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
        SettingsError(UnparsableLine(text), "%s", error->message);
        g_error_free(error);
        return FALSE;
    }
    return CheckDuplicateKeys(text) && LoadResolutions() && LoadQualityLevels() &&
           LoadAxes();
}

/* ------------------------------------------------------------------------
 * A save: the values that changed, written into the text as it was
 * ------------------------------------------------------------------------ */

/* The index of the last line of `group`'s first part that is its header or
 * one of its keys, where a new key goes; -1 when there is no such group. */
static int
LastLineOfGroup(char *const *lines, const char *group)
{
    int last = FindLine(lines, group, NULL);

    for (int i = last + 1; last >= 0 && lines[i]; i++) {
        char *line = g_strstrip(g_strdup(lines[i]));
        gboolean header = line[0] == '[', key = LineKey(line) != NULL;

        g_free(line);
        if (header)
            break;
        if (key)
            last = i;
    }
    return last;
}

/* `text` with `key` of `group` set to `value` (as the key file writes it):
 * on the key's own line, whose name, spacing and line end stay; else on a
 * new line after the group's last key, or in a new group at the end.
 * Every other line keeps its bytes. */
static char *
WithValue(const char *text, const char *group, const char *key, const char *value)
{
    char **lines = g_strsplit(text, "\n", -1);
    int own = FindLine(lines, group, key);
    int after = own < 0 ? LastLineOfGroup(lines, group) : -1;
    GString *result = g_string_new(NULL);

    for (int i = 0; lines[i]; i++) {
        const char *line = lines[i];
        size_t length = strlen(line);
        const char *end = length > 0 && line[length - 1] == '\r' ? "\r" : "";

        if (i > 0)
            g_string_append_c(result, '\n');
        if (i == own) {
            const char *start = strchr(line, '=') + 1;
            while (*start == ' ' || *start == '\t')
                start++;
            g_string_append_len(result, line, start - line);
            g_string_append_printf(result, "%s%s", value, end);
        } else {
            g_string_append(result, line);
        }
        if (i == after)
            g_string_append_printf(result, "\n%s=%s%s", key, value, end);
    }
    if (own < 0 && after < 0) {
        if (result->len > 0 && result->str[result->len - 1] != '\n')
            g_string_append_c(result, '\n');
        if (result->len > 0)
            g_string_append_c(result, '\n');
        g_string_append_printf(result, "[%s]\n%s=%s\n", group, key, value);
    }
    g_strfreev(lines);
    return g_string_free(result, FALSE);
}

/* Whether the person rebound axis `i`. */
static gboolean
AxisChanged(gint32 i)
{
    return strcmp(primaryBindings[i], loadedPrimary[i]) != 0 ||
           strcmp(secondaryBindings[i], loadedSecondary[i]) != 0;
}

/* The choices that differ from what was loaded, as the key file writes
 * them.  Built-in axes, of a file without [Input], go in all together once
 * one changes, so that the file then has every axis. */
static GKeyFile *
ChangedValues(void)
{
    GKeyFile *changes = g_key_file_new();
    gboolean allAxes = FALSE;

    if (currentWidth != loadedWidth || currentHeight != loadedHeight) {
        char *resolution = g_strdup_printf("%dx%d", currentWidth, currentHeight);
        g_key_file_set_string(changes, "Graphics", "Resolution", resolution);
        g_free(resolution);
    }
    if (windowed != loadedWindowed)
        g_key_file_set_boolean(changes, "Graphics", "Windowed", windowed);
    if (currentQuality != loadedQuality)
        g_key_file_set_string(changes, "Graphics", "Quality", qualityNames[currentQuality]);
    for (gint32 i = 0; builtInAxes && i < axisCount; i++)
        allAxes = allAxes || AxisChanged(i);
    for (gint32 i = 0; i < axisCount; i++) {
        const char *pair[] = { primaryBindings[i], secondaryBindings[i] };
        if (allAxes || AxisChanged(i))
            g_key_file_set_string_list(changes, "Input", axisNames[i], pair, 2);
    }
    return changes;
}

/* The settings text with the changed values in it: only their lines
 * differ, so that a value the person did not touch, and every comment,
 * blank line and key of the file, keeps its own spelling. */
static char *
SavedText(void)
{
    GKeyFile *changes = ChangedValues();
    char **groups = g_key_file_get_groups(changes, NULL);
    char *text = g_strdup(settingsText);

    for (char **group = groups; *group; group++) {
        char **keys = g_key_file_get_keys(changes, *group, NULL, NULL);

        for (char **key = keys; *key; key++) {
            char *value = g_key_file_get_value(changes, *group, *key, NULL);
            char *edited = WithValue(text, *group, *key, value);

            g_free(value);
            g_free(text);
            text = edited;
        }
        g_strfreev(keys);
    }
    g_strfreev(groups);
    g_key_file_free(changes);
    return text;
}

/* ------------------------------------------------------------------------
 * The settings file
 * ------------------------------------------------------------------------ */

/* `path` with every symbolic link along the last component followed, so
 * that a save replaces the file a link points to, not the link. */
static char *
FollowLinks(const char *path)
{
    char *current = g_strdup(path);

    for (int hops = 0; hops < 40; hops++) {
        char *target = g_file_read_link(current, NULL);
        char *next;

        if (!target)
            break;
        if (g_path_is_absolute(target)) {
            next = target;
        } else {
            char *directory = g_path_get_dirname(current);
            next = g_build_filename(directory, target, NULL);
            g_free(directory);
            g_free(target);
        }
        g_free(current);
        current = next;
    }
    return current;
}

/* Why `path` cannot take a new file or a replaced one; null when it can.
 * Write bits count even for root: a file or directory made read-only is
 * meant to stay as it is. */
static char *
WhyNotWritable(const char *path, gboolean directory)
{
    const char *what = directory ? "the directory" : "the file";
    struct stat status;

    if (stat(path, &status) != 0)
        return g_strdup_printf("%s %s: %s", what, path, g_strerror(errno));
    if (directory && !S_ISDIR(status.st_mode))
        return g_strdup_printf("%s is not a directory", path);
    if (!directory && !S_ISREG(status.st_mode))
        return g_strdup_printf("%s is not a regular file", path);
    if (access(path, directory ? W_OK | X_OK : W_OK) != 0)
        return g_strdup_printf("%s %s: %s", what, path, g_strerror(errno));
    if ((status.st_mode & 0222) == 0)
        return g_strdup_printf("%s %s is read-only", what, path);
    return NULL;
}

/* Before the dialog opens: finds where a save will go and whether it can,
 * and remembers the file's mode for the new file.  When it cannot, the
 * player stops here, before anyone has made a choice. */
static gboolean
CheckSaveTarget(void)
{
    struct stat status;
    char *directory, *reason;
    mode_t mask = umask(0);

    umask(mask);
    savePath = FollowLinks(settingsPath);
    directory = g_path_get_dirname(savePath);
    saveMode = 0666 & ~mask;
    if (stat(savePath, &status) == 0) {
        saveMode = status.st_mode & 0777;
        reason = WhyNotWritable(savePath, FALSE);
    } else if (errno == ENOENT) {
        reason = NULL;
    } else {
        reason = g_strdup_printf("the file %s: %s", savePath, g_strerror(errno));
    }
    if (!reason)
        reason = WhyNotWritable(directory, TRUE);
    g_free(directory);
    if (!reason)
        return TRUE;
    fprintf(stderr, "%s: cannot save the settings to %s: %s.\n"
                    "%s: the dialog was not opened. Make it writable, choose another "
                    "file with --settings, or leave --settings out to use the built-in "
                    "settings.\n", PROGRAM, settingsPath, reason, PROGRAM);
    g_free(reason);
    return FALSE;
}

/* Writes `text` over the file in one piece, through a new file beside it
 * that takes the old one's mode: the file either keeps its old text or
 * gets the whole new one.  Errors name the settings file, never the new
 * file's temporary name. */
static gboolean
WriteSettingsFile(const char *text)
{
    char *directory = g_path_get_dirname(savePath);
    char *name = g_path_get_basename(savePath);
    char *temporary = g_strdup_printf("%s/.%s.XXXXXX", directory, name);
    int file = g_mkstemp_full(temporary, O_WRONLY, saveMode);
    size_t length = strlen(text), written = 0;
    int problem = file < 0 ? errno : 0;

    while (!problem && written < length) {
        ssize_t n = write(file, text + written, length - written);
        if (n < 0 && errno != EINTR)
            problem = errno;
        else if (n > 0)
            written += (size_t) n;
    }
    if (!problem && (fchmod(file, saveMode) != 0 || fsync(file) != 0))
        problem = errno;
    if (file >= 0 && close(file) != 0 && !problem)
        problem = errno;
    if (!problem && rename(temporary, savePath) != 0)
        problem = errno;
    if (problem) {
        if (file >= 0)
            unlink(temporary);
        fprintf(stderr, "%s: cannot save the settings to %s: %s\n", PROGRAM,
                savePath, g_strerror(problem));
    }
    g_free(temporary);
    g_free(name);
    g_free(directory);
    return !problem;
}

static gboolean
IsBlank(const char *text)
{
    while (g_ascii_isspace(*text))
        text++;
    return *text == '\0';
}

/* A missing file starts as a copy of the default (not in screenshot mode,
 * which leaves the file alone); a file that cannot be read or parsed is
 * reported and left as it is. */
gboolean
LoadSettings(gboolean keepFile)
{
    GError *error = NULL;
    char *text;

    if (!settingsPath) {
        settingsSource = "built-in settings";
        return ParseSettings(defaultSettings);
    }
    settingsSource = settingsPath;
    if (!keepFile && !CheckSaveTarget())
        return FALSE;
    if (!g_file_test(settingsPath, G_FILE_TEST_EXISTS)) {
        if (keepFile) {
            settingsSource = "built-in settings";
            return ParseSettings(defaultSettings);
        }
        if (!WriteSettingsFile(defaultSettings))
            return FALSE;
        printf("Created %s with the default settings.\n", settingsPath);
        return ParseSettings(defaultSettings);
    }
    if (!g_file_get_contents(settingsPath, &text, NULL, &error)) {
        fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
        g_error_free(error);
        return FALSE;
    }
    /* An empty file is a new one: the built-in settings, saved into it. */
    if (IsBlank(text)) {
        g_free(text);
        printf("%s is empty: using the built-in settings.\n", settingsPath);
        return ParseSettings(defaultSettings);
    }
    return ParseSettings(text);
}

gboolean
SaveSettings(void)
{
    char *text = SavedText();
    gboolean saved = WriteSettingsFile(text);

    g_free(text);
    if (saved)
        printf("Saved the settings to %s.\n", settingsPath);
    return saved;
}

void
PrintSettings(void)
{
    printf("Resolution: %d x %d, %s\n", currentWidth, currentHeight,
           windowed ? "windowed" : "full screen");
    printf("Quality: %s\n", currentQuality >= 0 ? qualityNames[currentQuality] : "(none)");
    for (gint32 i = 0; i < axisCount; i++)
        printf("%s: %s / %s\n", axisNames[i], primaryBindings[i], secondaryBindings[i]);
}
