/*
 * ScreenSelectorHost.cpp: the eight callback slots, the calls through them,
 * and the texts and vectors that the host hands over.
 */
#include "ScreenSelectorHost.h"

#include <stdint.h>
#include <string.h>

/* ------------------------------------------------------------------------
 * The callback slots
 * ------------------------------------------------------------------------ */

static VelquinGetAxisDescriptionFunc GetAxisDescription;
static VelquinConfigureAxisFunc ConfigureAxis;
static VelquinGetResolutionsFunc GetResolutions;
static VelquinGetSelectedResolutionFunc GetSelectedResolution;
static VelquinSetSelectedResolutionFunc SetSelectedResolution;
static VelquinGetQualityLevelsFunc GetQualityLevels;
static VelquinGetSelectedQualityLevelFunc GetSelectedQualityLevel;
static VelquinSetSelectedQualityLevelFunc SetSelectedQualityLevel;

/* The slots are read once per call, whole: a host may re-register its
 * callbacks from another thread while a dialog runs. */
#define LOAD_SLOT(slot) __atomic_load_n(&(slot), __ATOMIC_ACQUIRE)
#define STORE_SLOT(slot, value) __atomic_store_n(&(slot), (value), __ATOMIC_RELEASE)

void
SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                      VelquinConfigureAxisFunc configureAxis,
                      VelquinGetResolutionsFunc getResolutions,
                      VelquinGetSelectedResolutionFunc getSelectedResolution,
                      VelquinSetSelectedResolutionFunc setSelectedResolution,
                      VelquinGetQualityLevelsFunc getQualityLevels,
                      VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                      VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel)
{
    STORE_SLOT(GetAxisDescription, getAxisDescription);
    STORE_SLOT(ConfigureAxis, configureAxis);
    STORE_SLOT(GetResolutions, getResolutions);
    STORE_SLOT(GetSelectedResolution, getSelectedResolution);
    STORE_SLOT(SetSelectedResolution, setSelectedResolution);
    STORE_SLOT(GetQualityLevels, getQualityLevels);
    STORE_SLOT(GetSelectedQualityLevel, getSelectedQualityLevel);
    STORE_SLOT(SetSelectedQualityLevel, setSelectedQualityLevel);
}

gboolean
CallbacksAreSet(void)
{
    return LOAD_SLOT(GetAxisDescription) && LOAD_SLOT(ConfigureAxis) &&
           LOAD_SLOT(GetResolutions) && LOAD_SLOT(GetSelectedResolution) &&
           LOAD_SLOT(SetSelectedResolution) && LOAD_SLOT(GetQualityLevels) &&
           LOAD_SLOT(GetSelectedQualityLevel) && LOAD_SLOT(SetSelectedQualityLevel);
}

/* ------------------------------------------------------------------------
 * Calls through the slots
 * ------------------------------------------------------------------------ */

void
CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary)
{
    VelquinGetAxisDescriptionFunc call = LOAD_SLOT(GetAxisDescription);

    if (call)
        call(index, name, primary, secondary);
    else
        name[0] = '\0';
}

gboolean
CallConfigureAxis(gint32 index, gboolean secondary)
{
    VelquinConfigureAxisFunc call = LOAD_SLOT(ConfigureAxis);

    return call && call(index, secondary ? 1 : 0) != 0;
}

const VelquinResolutionList *
CallGetResolutions(void)
{
    VelquinGetResolutionsFunc call = LOAD_SLOT(GetResolutions);

    return call ? call() : NULL;
}

void
CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed)
{
    VelquinGetSelectedResolutionFunc call = LOAD_SLOT(GetSelectedResolution);

    if (call)
        call(width, height, windowed);
}

void
CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed)
{
    VelquinSetSelectedResolutionFunc call = LOAD_SLOT(SetSelectedResolution);

    if (call)
        call(width, height, windowed ? 1 : 0);
}

const VelquinStringList *
CallGetQualityLevels(void)
{
    VelquinGetQualityLevelsFunc call = LOAD_SLOT(GetQualityLevels);

    return call ? call() : NULL;
}

gint32
CallGetSelectedQualityLevel(void)
{
    VelquinGetSelectedQualityLevelFunc call = LOAD_SLOT(GetSelectedQualityLevel);

    return call ? call() : -1;
}

void
CallSetSelectedQualityLevel(gint32 level)
{
    VelquinSetSelectedQualityLevelFunc call = LOAD_SLOT(SetSelectedQualityLevel);

    if (call)
        call(level);
}

/* ------------------------------------------------------------------------
 * Texts and vectors
 * ------------------------------------------------------------------------ */

const char *
TextChars(const VelquinString *text)
{
    return text && text->chars ? text->chars : "";
}

/* Each byte that is not part of a valid UTF-8 sequence becomes U+FFFD. */
static gchar *
MakeValidUtf8(const char *text)
{
    /* Room for one replacement, the common case of a single bad byte. */
    GString *valid = g_string_sized_new(strlen(text) + 3);
    const gchar *rest = text, *bad;
    gssize left = (gssize) strlen(text);

    while (left > 0 && !g_utf8_validate(rest, left, &bad)) {
        g_string_append_len(valid, rest, bad - rest);
        g_string_append(valid, "\xef\xbf\xbd");
        left -= bad - rest + 1;
        rest = bad + 1;
    }
    g_string_append_len(valid, rest, left);
    return g_string_free(valid, FALSE);
}

/* The toolkit warns about any text that is not UTF-8, and the X library
 * leaks while it converts such a window title; nearly every host text is
 * valid and is used as it is. */
const char *
ShownText(const char *text, gchar **copy)
{
    *copy = g_utf8_validate(text, -1, NULL) ? NULL : MakeValidUtf8(text);
    return *copy ? *copy : text;
}

size_t
VectorLength(const void *begin, const void *end, size_t entrySize)
{
    uintptr_t first = (uintptr_t) begin, last = (uintptr_t) end;

    return last > first ? (last - first) / entrySize : 0;
}
