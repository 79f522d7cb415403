/*
 * ScreenSelectorHost.cpp: the eight callback slots, the calls through them,
 * and the texts and vectors that the host hands over.
 */
#include "ScreenSelectorHost.h"

#include <stdint.h>
#include <string.h>

#include <cxxabi.h>
#include <exception>
#include <new>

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

static locale_t callLocale; /* the host's, while a dialog runs */

/* Thrown by a callback and not yet rethrown, as a std::exception_ptr; the
 * thread's own, since a thread that is refused a dialog must not take
 * another's. */
static __thread gboolean hostException;
static __thread unsigned char keptException[sizeof(std::exception_ptr)]
    __attribute__((aligned(__alignof__(std::exception_ptr))));

/* std::exception_ptr's destructor as libstdc++ has exported it since GCC
 * 4.4: newer headers inline it into a call that only libstdc++ 11 has, and
 * the library must load where the C++ library is older. */
extern "C" void _ZNSt15__exception_ptr13exception_ptrD1Ev(void *exception);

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
SetHostCallLocale(locale_t locale)
{
    callLocale = locale;
}

gboolean
HostCallFailed(void)
{
    return hostException;
}

/* std::rethrow_exception takes its exception_ptr the way the C++ ABI
 * passes every such object, by the address of the caller's copy, which the
 * caller destroys once it is done: here, once the exception has left. */
void
RethrowHostException(void)
{
    void (*rethrow)(void *) = reinterpret_cast<void (*)(void *)>(
        reinterpret_cast<void (*)(void)>(&std::rethrow_exception));

    if (!hostException)
        return;
    hostException = FALSE;
    try {
        rethrow(keptException);
    } catch (...) {
        _ZNSt15__exception_ptr13exception_ptrD1Ev(keptException);
        throw;
    }
}

/* The first one is what the host gets back; a later one can come only
 * from a callback that was already running (one with a main loop of its
 * own) and is dropped. */
static void
KeepHostException(void)
{
    if (hostException)
        return;
    new (keptException) std::exception_ptr(std::current_exception());
    hostException = TRUE;
}

/* A slot that may be called: none once a callback has thrown. */
#define LIVE_SLOT(slot) (hostException ? NULL : LOAD_SLOT(slot))

/* Runs `call` in the host's locale; if it throws, keeps the exception and
 * runs `failed` instead of what comes after the call.  A thread's
 * cancellation is not the host's exception and goes on. */
#define CALL_HOST(call, failed)                                                    \
    do {                                                                           \
        locale_t dialogLocale_ = callLocale ? uselocale(callLocale) : (locale_t) 0; \
        try {                                                                      \
            call;                                                                  \
        } catch (abi::__forced_unwind &) {                                         \
            throw;                                                                 \
        } catch (...) {                                                            \
            KeepHostException();                                                   \
            failed;                                                                \
        }                                                                          \
        if (dialogLocale_)                                                         \
            uselocale(dialogLocale_);                                              \
    } while (0)

void
CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary)
{
    VelquinGetAxisDescriptionFunc call = LIVE_SLOT(GetAxisDescription);

    if (call)
        CALL_HOST(call(index, name, primary, secondary), name[0] = '\0');
    else
        name[0] = '\0';
}

gboolean
CallConfigureAxis(gint32 index, gboolean secondary)
{
    VelquinConfigureAxisFunc call = LIVE_SLOT(ConfigureAxis);
    gboolean changed = FALSE;

    if (call)
        CALL_HOST(changed = call(index, secondary ? 1 : 0) != 0, changed = FALSE);
    return changed;
}

const VelquinResolutionList *
CallGetResolutions(void)
{
    VelquinGetResolutionsFunc call = LIVE_SLOT(GetResolutions);
    const VelquinResolutionList *list = NULL;

    if (call)
        CALL_HOST(list = call(), list = NULL);
    return list;
}

void
CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed)
{
    VelquinGetSelectedResolutionFunc call = LIVE_SLOT(GetSelectedResolution);

    if (call)
        CALL_HOST(call(width, height, windowed), (void) 0);
}

void
CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed)
{
    VelquinSetSelectedResolutionFunc call = LIVE_SLOT(SetSelectedResolution);

    if (call)
        CALL_HOST(call(width, height, windowed ? 1 : 0), (void) 0);
}

const VelquinStringList *
CallGetQualityLevels(void)
{
    VelquinGetQualityLevelsFunc call = LIVE_SLOT(GetQualityLevels);
    const VelquinStringList *list = NULL;

    if (call)
        CALL_HOST(list = call(), list = NULL);
    return list;
}

gint32
CallGetSelectedQualityLevel(void)
{
    VelquinGetSelectedQualityLevelFunc call = LIVE_SLOT(GetSelectedQualityLevel);
    gint32 level = -1;

    if (call)
        CALL_HOST(level = call(), level = -1);
    return level;
}

void
CallSetSelectedQualityLevel(gint32 level)
{
    VelquinSetSelectedQualityLevelFunc call = LIVE_SLOT(SetSelectedQualityLevel);

    if (call)
        CALL_HOST(call(level), (void) 0);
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
    gssize left = (gssize) strlen(text);
    /* Room for one replacement, the common case of a single bad byte. */
    GString *valid = g_string_sized_new((gsize) left + 3);
    const gchar *rest = text, *bad;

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
