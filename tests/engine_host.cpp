// A game engine on SDL2, as players built on it start: SDL with its audio
// running, the engine's own X error handler, the dialog, then the game's
// window at the size chosen in it:
//
//   engine_host LIBRARY
//
// After the dialog (which OK ends) the engine opens its window and checks
// that what SDL gives it still comes: a key pressed in its window (through
// XTEST), SIGINT (which SDL turns into a quit event) and an X error on its
// own connection (which its handler gets).  Prints "@Result <0|1>" after
// the dialog, then "#window=WxH", "#key=<name>", "#quit=<0|1>",
// "#engineXErrors=<count>" and "#audioDuringDialog=<0|1>".  Run with
// SDL_AUDIODRIVER=dummy (or disk), which still runs SDL's audio thread.
#include "ScreenSelector.h"
#include "loader.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <stdio.h>

namespace {

int chosenWidth, chosenHeight;

void SetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    chosenWidth = width;
    chosenHeight = height;
    fixed_host::SetSelectedResolution(width, height, windowed);
}

volatile int audioCallbacks;

void MixSilence(void *, Uint8 *stream, int length)
{
    SDL_memset(stream, 0, length);
    __atomic_add_fetch(&audioCallbacks, 1, __ATOMIC_RELAXED);
}

int engineXErrors;

int EngineXError(Display *, XErrorEvent *)
{
    engineXErrors++;
    return 0;
}

void StartAudio()
{
    SDL_AudioSpec want = {}, have;
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = MixSilence;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        printf("#error=%s\n", SDL_GetError());
        exit(2);
    }
    SDL_PauseAudioDevice(device, 0);
}

// The fixed host, with the setter above in its place.
bool ShowDialog(void *library)
{
    auto load = (LoadScreenSelectorWindowFunc) RequireSymbol(library, "LoadScreenSelectorWindow");
    VelquinString title = { "Engine host" }, none = { "" };

    RegisterFixedHost(library, 200, fixed_host::GetSelectedResolution, SetSelectedResolution);
    fflush(stdout);
    return load(library, &title, &none, &none);
}

// The next event of `type` within five seconds, or none (type 0).
SDL_Event WaitForEvent(Uint32 type)
{
    SDL_Event event = {};
    Uint32 until = SDL_GetTicks() + 5000;
    while (SDL_GetTicks() < until) {
        while (SDL_PollEvent(&event))
            if (event.type == type)
                return event;
        SDL_Delay(10);
    }
    event.type = 0;
    return event;
}

// The pointer on the window, then `key` pressed and let go, as a person
// does: without a window manager the keyboard follows the pointer.
void PressKeyIn(SDL_Window *window, KeySym key)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(window, &info);
    Display *input = XOpenDisplay(nullptr);
    XWindowAttributes area;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &area);
    XTestFakeMotionEvent(input, -1, area.x + area.width / 2, area.y + area.height / 2, 0);
    XSync(input, False);
    SDL_Delay(100);
    KeyCode code = XKeysymToKeycode(input, key);
    XTestFakeKeyEvent(input, code, True, 0);
    XTestFakeKeyEvent(input, code, False, 0);
    XCloseDisplay(input);
}

// An X request for a window that does not exist, on the engine's own
// connection: its handler gets a BadWindow.
void ProvokeXError(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(window, &info);
    XMapWindow(info.info.x11.display, (Window) 0x7fffff0);
    XSync(info.info.x11.display, False);
}

}  // namespace

int main(int argc, char **argv)
{
    StartHost(argc, argv, 1, "LIBRARY");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        printf("#error=%s\n", SDL_GetError());
        return 2;
    }
    StartAudio();
    XSetErrorHandler(EngineXError);

    void *library = RequireLibrary(argv[1]);
    int audioBefore = audioCallbacks;
    printf("@Result %d\n", ShowDialog(library) ? 1 : 0);
    printf("#audioDuringDialog=%d\n", audioCallbacks > audioBefore);

    SDL_Window *window = SDL_CreateWindow("Engine", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, chosenWidth, chosenHeight, 0);
    if (!window) {
        printf("#error=%s\n", SDL_GetError());
        return 2;
    }
    WaitForEvent(SDL_WINDOWEVENT);
    int width, height;
    SDL_GetWindowSize(window, &width, &height);
    printf("#window=%dx%d\n", width, height);

    PressKeyIn(window, XK_a);
    SDL_Event key = WaitForEvent(SDL_KEYDOWN);
    printf("#key=%s\n", key.type ? SDL_GetKeyName(key.key.keysym.sym) : "none");

    raise(SIGINT);
    printf("#quit=%d\n", WaitForEvent(SDL_QUIT).type == SDL_QUIT);

    ProvokeXError(window);
    printf("#engineXErrors=%d\n", engineXErrors);
    fflush(stdout);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
