// The stand-in host of the accessibility stack test (check-atspi.py): one
// dialog with short lists, for a screen reader client in another process
// to drive.  Its calls go to standard output as "@" lines (see host.h).
//   atspi_host TITLE
#include "host.h"

int main(int argc, char **argv)
{
    host.resolutions = { { 640, 480 }, { 800, 600 }, { 1024, 768 } };
    host.currentWidth = 800;
    host.currentHeight = 600;
    host.qualityNames = { "Low", "Medium", "High" };
    host.currentQuality = 1;
    host.axes = { { "Horizontal", "a", "left" }, { "Jump", "space", "" } };

    Library lib = OpenLibrary();
    RegisterHost(lib);
    return OpenDialog(lib, argc > 1 ? argv[1] : "Test Game") ? 0 : 1;
}
