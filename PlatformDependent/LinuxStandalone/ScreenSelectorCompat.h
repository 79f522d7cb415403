/*
 * ScreenSelectorCompat.h: the library loads on C libraries older than the
 * one it is built on; the build checks that no symbol needs a version newer
 * than its floor.  What would otherwise bind to a newer version is bound
 * here to its first one.
 */
#ifndef SCREEN_SELECTOR_COMPAT_H
#define SCREEN_SELECTOR_COMPAT_H

#include <sys/stat.h>

/* dlsym, dladdr and dladdr1 moved into the C library itself in glibc 2.34,
 * under a new version, and fcntl took 64-bit locks under a new one in
 * 2.28; each is bound to its first version, which every glibc since has:
 * the architecture's first for dlsym, dladdr and fcntl, 2.3.3 for dladdr1.
 * A name without a first version here does not compile. */
#if defined(__i386__)
#define FIRST_GLIBC_VERSION "2.0"
#elif defined(__x86_64__)
#define FIRST_GLIBC_VERSION "2.2.5"
#endif
#define FIRST_GLIBC_VERSION_dlsym FIRST_GLIBC_VERSION
#define FIRST_GLIBC_VERSION_dladdr FIRST_GLIBC_VERSION
#define FIRST_GLIBC_VERSION_dladdr1 "2.3.3"
#define FIRST_GLIBC_VERSION_fcntl FIRST_GLIBC_VERSION
#ifdef FIRST_GLIBC_VERSION
#define USE_FIRST_GLIBC_VERSION(name) \
    __asm__(".symver " #name "," #name "@GLIBC_" FIRST_GLIBC_VERSION_##name)
#else
#define USE_FIRST_GLIBC_VERSION(name)
#endif

/* fstat is a symbol of its own only from glibc 2.33 on; the library calls
 * what it wraps, which older C libraries have too, with the version of
 * their struct stat64 (3 on i386, 1 on x86_64), as their headers did. */
extern "C" int __fxstat64(int version, int fd, struct stat64 *info);
#if defined(__i386__)
#define FSTAT64(fd, info) __fxstat64(3, (fd), (info))
#elif defined(__x86_64__)
#define FSTAT64(fd, info) __fxstat64(1, (fd), (info))
#else
#define FSTAT64(fd, info) fstat64((fd), (info))
#endif

#endif /* SCREEN_SELECTOR_COMPAT_H */
