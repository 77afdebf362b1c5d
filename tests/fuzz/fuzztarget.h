#pragma once

#include <cstddef>
#include <cstdint>

// The entry every fuzz target defines. Built with libFuzzer it is fuzzed; in
// every other build replaymain.cpp feeds it the committed inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Optional: set-up once per process (a Qt application object, a temporary
// folder); a weak symbol, so a target without one still links.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
