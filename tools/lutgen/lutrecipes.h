#pragma once

#include <string>
#include <vector>

// One built-in table: where it goes below the library folder, the fixed
// identifier corrections use for it (empty for looks, which are named by the
// digest of their file name), and the colour transform it holds, on values 0..1.
struct LutRecipe {
    std::string relativeName;
    std::string fixedId;
    void (*transform)(const double in[3], double out[3]);
};

const std::vector<LutRecipe> &lutRecipes();
