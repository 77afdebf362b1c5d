#ifndef LUMETTA_FACEKIT_DLIBSETTINGS_H
#define LUMETTA_FACEKIT_DLIBSETTINGS_H

// Read before anything else in every file of the kit (a forced include): dlib
// as header-only code with its own matrix arithmetic. Debian's dlib is
// configured to hand matrix products and decompositions to BLAS and LAPACK,
// which would make the kit load libdlib and the BLAS, LAPACK and Fortran
// run-time libraries behind it (some 25 to 50 ms of every process that
// searches faces, for a photo without one too) for arithmetic on matrices a
// few rows across.
//
// assert.h reads dlib's configuration, once; what is undefined after it stays
// undefined for every later dlib header. The other file dlib reads it from
// only checks, when linked, that the program agrees with libdlib's build:
// the kit does not link libdlib, so it is marked as read.

#include <dlib/assert.h>

#define DLIB_TEST_FOR_ODR_VIOLATIONS_H_
#undef DLIB_USE_BLAS
#undef DLIB_USE_LAPACK

#endif
