// A host as a game player is one: it does not link the toolkit, and it
// closes the library after a dialog and opens it again for the next
// (unload_host.cpp).
#include "rig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#ifndef UNLOAD_HOST
#error "UNLOAD_HOST must name the host program that unloads the library"
#endif

namespace {

// A player does not link the toolkit: closing the library may take the
// toolkit with it unless the library stays loaded.
TEST(Unloading, DialogsWorkWhileAHostWithoutTheToolkitClosesAndReopensTheLibrary)
{
    const int rounds = 4;
    Transcript run = RunChild([] {
        execl(UNLOAD_HOST, UNLOAD_HOST, SELECTOR_LIBRARY, std::to_string(rounds).c_str(),
              (char *) nullptr);
        _exit(127);
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.CallsOf("Result"), Lines(rounds, "1")) << run.errors;
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines(rounds, "1024 768 1"));
    EXPECT_EQ(run.Fact("closed"), "0");
}

}  // namespace
