#pragma once
// Where the kit's data lives: the facekit-data folder beside the library this
// code is linked into (the build copies the classifier's weights and writes
// the packed landmark model there).

#include <string>

namespace facekit
{

std::string kitDataFolder();

} // namespace facekit
