// A host that is hostile or merely unusual: unloading and reloading the
// library, a locale of its own, callbacks that run main loops of their own
// or call back into the library, re-registration during a dialog, and
// pictures of any size or kind.  Each row runs in a child process; none may
// crash, hang, or report success for a dialog that did not end with OK.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

// ---- Unloading, locale and re-registration --------------------------------

// ---- Main loops and re-entry ------------------------------------------------

// ---- Pictures ---------------------------------------------------------------

}  // namespace
