/*
 * The rebinding recipe of docs/sample-player.md as a host copies it: the
 * build extracts the block into recipe.c, and this file gives it the host's
 * axes and bindings that it reads, as C, for test_recipe.
 */
#include "ScreenSelector.h"

#include <glib.h>

static int32_t axisCount = 3;
static const char *axisNames[] = { "Horizontal", "Vertical", "Jump" };
static char *bindings[3][2];

#include "recipe.c"

void
RecipeSetBindings(const char *const texts[3][2])
{
    int a, s;

    for (a = 0; a < axisCount; a++)
        for (s = 0; s < 2; s++) {
            g_free(bindings[a][s]);
            bindings[a][s] = g_strdup(texts[a][s]);
        }
}

VelquinBool
RecipeConfigureAxis(int32_t index, VelquinBool secondary)
{
    return ConfigureAxis(index, secondary);
}

const char *
RecipeBinding(int32_t index, int secondary)
{
    return bindings[index][secondary ? 1 : 0];
}
