// A loadable module with the callback registration but no dialog: the
// player must refuse it rather than call through a null pointer.
extern "C" __attribute__((visibility("default"))) void
SetupVelquinCallbacks()
{
}
