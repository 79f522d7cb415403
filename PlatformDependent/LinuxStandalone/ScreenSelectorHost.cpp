/*
 * ScreenSelectorHost.cpp: the eight callback slots, the calls through them,
 * and the texts and vectors that the host hands over.
 */
#include "ScreenSelectorHost.h"

#include "ScreenSelectorOutput.h"
#include "ScreenSelectorState.h"

#include <pthread.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unwind.h>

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

/* What a callback threw and the host has not had back yet: a C++
 * exception is kept whole, to be raised again; of another language's only
 * the kind is kept (below).  The thread's own, since a thread that is
 * refused a dialog must not take another's. */
static __thread gboolean hostThrew;
static __thread struct _Unwind_Exception *keptException;
static __thread _Unwind_Exception_Class droppedKind;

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

gboolean
HostCallFailed(void)
{
    return hostThrew;
}

/* An exception's kind is eight characters, the first in the top byte:
 * "GNUCC++" and "CLNGC++" for libstdc++'s and libc++'s exceptions (then 0,
 * or 1 for one that std::rethrow_exception raised), "LUAJIT2" for a LuaJIT
 * error. */
static void
NameExceptionKind(_Unwind_Exception_Class kind, char name[9])
{
    int length = 0;

    for (int shift = 56; shift >= 0; shift -= 8) {
        char c = (char) (kind >> shift);
        if (c > ' ' && c < 127)
            name[length++] = c;
    }
    name[length] = '\0';
}

static gboolean
IsCxxException(_Unwind_Exception_Class kind)
{
    return kind >> 8 == 0x474e5543432b2bULL    /* GNUCC++ */
           || kind >> 8 == 0x434c4e47432b2bULL; /* CLNGC++ */
}

/* A C++ exception holds all of itself and can be raised again once the
 * dialog is gone.  Another language's error may keep its value in that
 * language's own state (LuaJIT's on its stack, which the callbacks that
 * still return change), so raised later it could hand back something
 * else: it is freed at once, by the runtime that made it.  The first
 * exception is what the host gets back; a later one can come only from a
 * callback that was already running (one with a main loop of its own) and
 * is freed. */
static void
KeepHostException(struct _Unwind_Exception *exception)
{
    if (!hostThrew && IsCxxException(exception->exception_class)) {
        keptException = exception;
    } else {
        if (!hostThrew)
            droppedKind = exception->exception_class;
        _Unwind_DeleteException(exception);
    }
    hostThrew = TRUE;
}

/* Raised again from the entry point, a C++ exception unwinds into the
 * host's frames as if from the callback.  The unwinder is the process's
 * (libgcc_s, or the libunwind that a libc++ player brings); a player with
 * its runtime linked in reads its frames with its own copy of libgcc's
 * functions, which agree with libgcc_s on the unwinder's records.  The
 * unwinder returns only when nothing there takes it; then the runtime that
 * made the exception frees it. */
void
RethrowHostException(void)
{
    struct _Unwind_Exception *exception = keptException;
    char name[9];

    if (!hostThrew)
        return;
    hostThrew = FALSE;
    keptException = NULL;
    if (exception) {
        _Unwind_RaiseException(exception);
        NameExceptionKind(exception->exception_class, name);
        PrintLine("A host callback threw a C++ exception (%s) that nothing in the host "
                  "catches; the dialog ended and the call returns false", name);
        _Unwind_DeleteException(exception);
    } else {
        NameExceptionKind(droppedKind, name);
        PrintLine("A host callback raised an error of another language than C++ (%s), which "
                  "cannot be handed back; the dialog ended and the call returns false",
                  name[0] ? name : "of no named kind");
    }
}

/* A slot that may be called: none once a callback has thrown. */
#define LIVE_SLOT(slot) (hostThrew ? NULL : LOAD_SLOT(slot))

/* A callback that ends its thread (pthread_exit, or a cancel that it
 * enabled and acted on) would unwind the thread through the toolkit's
 * frames, and leave its signal emissions and main loop on a stack that is
 * gone; nor can the unwinding be stopped for good.  The process ends
 * instead, as on a lost display, its exit handlers run. */
static void G_GNUC_NORETURN
EndUnwoundCall(void)
{
    int state;

    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    PrintLine("A host callback ended its thread (pthread_exit, or a cancel acted on), which the "
              "dialog cannot survive; the process ends");
    exit(1);
}

/* ---- Where what a callback throws stops ------------------------------------
 *
 * The function that calls into the host has StopUnwinding as its
 * personality, so that an unwinding that a callback starts stops there,
 * never in the toolkit's frames.  It calls no C++ runtime, since the
 * host's may be libc++ or linked into the player, or the unwinding another
 * language's, and the library's own would mix with it.  Nor does it have
 * the unwinder resume the frame, which would set the registers as the
 * frames in between describe them (LuaJIT's i386 callbacks describe them
 * wrongly): by then the unwinder has run those frames' cleanups, and
 * StopUnwinding jumps back to the call's start, CallContained, with what
 * came in `landed`.  A thread's exit (pthread_exit, a cancel) is a forced
 * unwinding, which stops nowhere but comes here too. */
static __thread sigjmp_buf *boundary; /* the innermost call into the host */
static __thread struct _Unwind_Exception *landed;
static __thread gboolean landedThreadExit;

extern "C" _Unwind_Reason_Code StopUnwinding(int version, _Unwind_Action actions,
                                             _Unwind_Exception_Class kind,
                                             struct _Unwind_Exception *exception,
                                             struct _Unwind_Context *context)
    __asm__("selector_stop_unwinding") __attribute__((visibility("hidden"), used));

_Unwind_Reason_Code
StopUnwinding(int version, _Unwind_Action actions, _Unwind_Exception_Class,
              struct _Unwind_Exception *exception, struct _Unwind_Context *)
{
    if (version != 1)
        return _URC_FATAL_PHASE1_ERROR;
    if (actions & _UA_SEARCH_PHASE)
        return _URC_HANDLER_FOUND;
    landed = exception;
    landedThreadExit = (actions & _UA_FORCE_UNWIND) != 0;
    siglongjmp(*boundary, 1);
}

/* Both in the function that makes the call into the host: the first gives
 * it the personality, the second keeps the call from becoming a jump, which
 * would leave the function's frame before the host runs. */
#define STOP_UNWINDING_HERE() __asm__(".cfi_personality 0x1b, selector_stop_unwinding")
#define NO_TAIL_CALL() __asm__ volatile("")

/* TRUE if body(data) returned. */
static gboolean
CallContained(void (*body)(void *), void *data)
{
    sigjmp_buf here;
    sigjmp_buf *outer = boundary;
    struct _Unwind_Exception *exception;

    if (sigsetjmp(here, 0) == 0) {
        boundary = &here;
        body(data);
        boundary = outer;
        return TRUE;
    }
    boundary = outer;
    exception = landed;
    landed = NULL;
    if (landedThreadExit)
        EndUnwoundCall();
    KeepHostException(exception);
    return FALSE;
}

/* Runs `call` in the host's locale and SIGPIPE as the call borrowed them
 * (borrowedProcess.hostLocale, .blockedSigpipe), or as the thread is
 * outside a call; a locale that the callback gives its thread (uselocale)
 * is the host's from then on.  SIGPIPE is blocked again after it only
 * where it was the dialog's (a callback inside a callback's own loop
 * leaves it to the outer one); if it throws, keeps the exception and runs
 * `failed` instead of what comes after the call.  Cancellation stays
 * disabled for the call: a callback that enables it has it disabled again
 * once it returns, so that the dialog's loop never acts on a cancel. */
#define CALL_HOST(call, failed)                                                    \
    do {                                                                           \
        BorrowedProcess *process_ = &borrowedProcess;                              \
        locale_t dialogLocale_ =                                                   \
            process_->hostLocale ? uselocale(process_->hostLocale) : (locale_t) 0; \
        gboolean sigpipe_ = process_->blockedSigpipe && UnblockSigpipe();          \
        int cancelState_;                                                          \
        auto call_ = [&] {                                                         \
            STOP_UNWINDING_HERE();                                                 \
            call;                                                                  \
            NO_TAIL_CALL();                                                        \
        };                                                                         \
        if (!CallContained([](void *c) { (*static_cast<decltype(call_) *>(c))(); }, &call_)) \
            failed;                                                                \
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState_);             \
        if (sigpipe_)                                                              \
            BlockSigpipe();                                                        \
        if (dialogLocale_)                                                         \
            process_->hostLocale = uselocale(dialogLocale_);                       \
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
