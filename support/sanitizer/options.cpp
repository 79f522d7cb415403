// Sanitizer settings built into the test programs, so that a run by hand
// reports exactly what a run by CTest does.
#ifndef LSAN_SUPPRESSIONS
#error "LSAN_SUPPRESSIONS must name the leak suppression file"
#endif

#define SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char *

SANITIZER_HOOK __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1";
}

SANITIZER_HOOK __lsan_default_options()
{
    return "suppressions=" LSAN_SUPPRESSIONS;
}

SANITIZER_HOOK __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
