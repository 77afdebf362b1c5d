#ifndef LUMETTA_PLATFORM_FACES_FACEKITWARMUP_H
#define LUMETTA_PLATFORM_FACES_FACEKITWARMUP_H

// Loading the face kit, reading its detector and starting its threads cost a
// photo's first analysis tens of milliseconds, a good part of what a photo
// without a face pays for the kit. Begun as the first photo starts to load, on
// a thread of its own, it is done (or under way) when the analysis searches.
// The landmark model is not read here: only a face found needs it.
namespace FaceKitWarmUp
{

// Starts the preparation once per process; later calls return at once. The
// thread is joined as the process ends.
void begin();

} // namespace FaceKitWarmUp

#endif
