#pragma once
// Face detection and landmarks on a 24-megapixel portrait (the head and
// shoulders of astronaut.png enlarged into a 6000 x 4000 frame on a plain
// ground): processor time on the calling thread of the kit's detection on
// the engine's 640-pixel copy, its 1280-pixel landmark run, its age and
// gender classifier per face on the 640-pixel copy (with the age it
// estimates), and the engine's
// whole SFB_DetectFaces + SFB_AnalyseFaces. Median of the repeats after one
// warm-up run (which reads the landmark model). Returns the exit code.

int runPortraitBench(int repeats);
