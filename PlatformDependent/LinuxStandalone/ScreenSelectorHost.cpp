/*
 * ScreenSelectorHost.cpp: the eight callback slots, the calls through them,
 * and the texts and vectors that the host hands over.
 */
#include "ScreenSelectorHost.h"

#include "ScreenSelectorOutput.h"

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <new>

/* ------------------------------------------------------------------------
 * The callback slots
 * ------------------------------------------------------------------------ */

#define SLOT(Name, ...) Velquin##Name##Func Name;
static struct {
    HOST_CALLBACKS(SLOT)
} slots;
#undef SLOT

/* The slots are read once per call, whole: a host may re-register its
 * callbacks from another thread while a dialog runs. */
#define LOAD_SLOT(slot) __atomic_load_n(&(slot), __ATOMIC_ACQUIRE)
#define STORE_SLOT(slot, value) __atomic_store_n(&(slot), (value), __ATOMIC_RELEASE)

static locale_t hostLocale;     /* the calling thread's, while a dialog runs */
static gboolean unblockSigpipe; /* SIGPIPE unblocked for the callbacks */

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

/* The registration takes the slots in the table's order. */
#define COMMA ,
#define SLOT_PARAMETER(Name, ...) Velquin##Name##Func Name
#define STORE(Name, ...) STORE_SLOT(slots.Name, Name);
#define IS_SET(Name, ...) LOAD_SLOT(slots.Name) != NULL

void
SetupVelquinCallbacks(REGISTERED_TOGETHER(SLOT_PARAMETER, COMMA))
{
    REGISTERED_TOGETHER(STORE, )
}

gboolean
CallbacksAreSet(void)
{
    return REGISTERED_TOGETHER(IS_SET, &&);
}

/* ------------------------------------------------------------------------
 * Calls through the slots
 * ------------------------------------------------------------------------ */

void
UseHostThreadState(locale_t locale, gboolean unblock)
{
    hostLocale = locale;
    unblockSigpipe = unblock;
}

locale_t
HostThreadLocale(void)
{
    return hostLocale;
}

void
StopHostThreadState(void)
{
    hostLocale = (locale_t) 0;
    unblockSigpipe = FALSE;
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
 * own) and is dropped.  FALSE for what is caught but no C++ exception:
 * the unwinding of a thread that a callback ended (pthread_exit, or a
 * cancel that it acted on), which has no exception_ptr. */
static gboolean
KeepHostException(void)
{
    unsigned char later[sizeof(std::exception_ptr)]
        __attribute__((aligned(__alignof__(std::exception_ptr))));
    std::exception_ptr *caught =
        new (hostException ? later : keptException) std::exception_ptr(std::current_exception());

    if (!*caught)
        return FALSE;
    if (hostException)
        _ZNSt15__exception_ptr13exception_ptrD1Ev(later);
    hostException = TRUE;
    return TRUE;
}

/* A slot that may be called: none once a callback has thrown. */
#define LIVE_SLOT(slot) (hostException ? NULL : LOAD_SLOT(slot))

/* A callback that ends its thread (pthread_exit, or a cancel that it
 * enabled and acted on) would unwind the thread through the toolkit's
 * frames, and leave its signal emissions and main loop on a stack that is
 * gone; nor can the unwinding be stopped (a catch that does not rethrow
 * aborts).  The process ends instead, as on a lost display, its exit
 * handlers run. */
static void G_GNUC_NORETURN
EndUnwoundCall(void)
{
    int state;

    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    PrintLine("A host callback ended its thread (pthread_exit, or a cancel acted on), which the "
              "dialog cannot survive; the process ends");
    exit(1);
}

/* Runs `call` in the host's locale and SIGPIPE (blocked again after it
 * only where it was the dialog's: a callback inside a callback's own loop
 * leaves it to the outer one); if it throws, keeps the exception and runs
 * `failed` instead of what comes after the call.  Cancellation stays
 * disabled for the call: a callback that enables it has it disabled again
 * once it returns, so that the dialog's loop never acts on a cancel. */
#define CALL_HOST(call, failed)                                                    \
    do {                                                                           \
        locale_t dialogLocale_ = hostLocale ? uselocale(hostLocale) : (locale_t) 0; \
        gboolean sigpipe_ = unblockSigpipe && UnblockSigpipe();                    \
        int cancelState_;                                                          \
        try {                                                                      \
            call;                                                                  \
        } catch (...) {                                                            \
            if (!KeepHostException())                                              \
                EndUnwoundCall();                                                  \
            failed;                                                                \
        }                                                                          \
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState_);             \
        if (sigpipe_)                                                              \
            BlockSigpipe();                                                        \
        if (dialogLocale_)                                                         \
            hostLocale = uselocale(dialogLocale_);                                 \
    } while (0)

/* Each wrapper reads its slot once. */
#define DEFINE_VOID_CALL(Name, Result, parameters, arguments, empty) \
    Result Call##Name parameters                                     \
    {                                                                \
        Velquin##Name##Func call = LIVE_SLOT(slots.Name);            \
                                                                     \
        if (call)                                                    \
            CALL_HOST(call arguments, empty);                        \
        else                                                         \
            empty;                                                   \
    }
#define DEFINE_VALUE_CALL(Name, Result, parameters, arguments, empty) \
    Result Call##Name parameters                                      \
    {                                                                 \
        Velquin##Name##Func call = LIVE_SLOT(slots.Name);             \
        Result result = empty;                                        \
                                                                      \
        if (call)                                                     \
            CALL_HOST(result = call arguments, result = empty);       \
        return result;                                                \
    }
#define DEFINE_CALL(Name, kind, ...) DEFINE_##kind##_CALL(Name, __VA_ARGS__)
HOST_CALLBACKS(DEFINE_CALL)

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
