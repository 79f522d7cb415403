// Looking up the library's exports, for every host of the tests, those that
// link nothing but the loader included: header only.
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

// The address of `name` in `handle`; when there is none, prints
// "#error=missing symbol NAME" and ends the process with status 2.
static inline void *RequireSymbol(void *handle, const char *name)
{
    void *address = dlsym(handle, name);
    if (!address) {
        printf("#error=missing symbol %s\n", name);
        exit(2);
    }
    return address;
}
