#pragma once
// The face search's arithmetic built for every processor against its AVX2
// build (plugins/facekit/searchkernels.h): the processor time of all threads
// of one search of a faceless photo's copy at the kit's upright scan size,
// best of the repeats, the two taking turns. Returns the exit code.

int runKernelsBench(int repeats);
