/*
 * A player that embeds LuaJIT, for the word size for which Debian's
 * `luajit` program is not installed (it comes in one architecture only):
 *
 *   luajit_host SCRIPT ARGUMENT...
 *
 * runs SCRIPT with the arguments as `...`, as `luajit SCRIPT ARGUMENT...`
 * does, through the libluajit-5.1.so.2 of its own word size.  A Lua error
 * that nothing in the script catches is printed on standard error, and the
 * status is then 1.
 */
#include <dlfcn.h>
#include <stdio.h>

typedef struct lua_State lua_State;

static void *
Need(void *luajit, const char *name)
{
    void *address = dlsym(luajit, name);

    if (!address) {
        printf("#error=missing symbol %s\n", name);
        return NULL;
    }
    return address;
}

int
main(int argc, char **argv)
{
    void *luajit = dlopen("libluajit-5.1.so.2", RTLD_NOW);
    lua_State *(*newState)(void);
    void (*openLibraries)(lua_State *);
    int (*loadFile)(lua_State *, const char *);
    void (*pushString)(lua_State *, const char *);
    int (*protectedCall)(lua_State *, int, int, int);
    const char *(*toString)(lua_State *, int, size_t *);
    lua_State *state;

    if (argc < 2) {
        fprintf(stderr, "usage: %s SCRIPT ARGUMENT...\n", argv[0]);
        return 2;
    }
    if (!luajit) {
        printf("#error=%s\n", dlerror());
        return 2;
    }
    *(void **) &newState = Need(luajit, "luaL_newstate");
    *(void **) &openLibraries = Need(luajit, "luaL_openlibs");
    *(void **) &loadFile = Need(luajit, "luaL_loadfile");
    *(void **) &pushString = Need(luajit, "lua_pushstring");
    *(void **) &protectedCall = Need(luajit, "lua_pcall");
    *(void **) &toString = Need(luajit, "lua_tolstring");
    if (!newState || !openLibraries || !loadFile || !pushString || !protectedCall || !toString)
        return 2;

    state = newState();
    openLibraries(state);
    if (loadFile(state, argv[1]) == 0) {
        for (int i = 2; i < argc; i++)
            pushString(state, argv[i]);
        if (protectedCall(state, argc - 2, 0, 0) == 0)
            return 0;
    }
    fprintf(stderr, "%s\n", toString(state, -1, NULL));
    return 1;
}
