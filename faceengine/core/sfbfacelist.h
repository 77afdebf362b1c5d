#pragma once
// A face list saved with its analysis: one self-contained buffer holding the
// face records with their point blocks, the core's per-face analysis entries
// with their lip arrays and both usage words, sealed by a digest; read back into
// a new face list (rescaled to another image size) and the core's analysis.

#include <cstddef>
#include <cstdint>

#include "faceengine/sfbengine.h"

// Bytes of one analysis entry in the buffer: the entry's fields up to and with
// the landmark width; the edit key after them is not saved (an imported face is
// taken as analysed).
constexpr uint32_t SFB_SAVED_ENTRY_BYTES = 408;

// Writes the list into `buffer` when `*length` is exactly its size; otherwise
// (or with a null buffer) only stores the size in `*length`. A null face array
// saves no face. Always 0; a null engine or length leaves everything alone.
SFBResult SFB_ExportFaces(SFBEngine *engine, uint32_t referenceSize, const SFBFaceRecord *faces,
                          int32_t count, uint8_t *buffer, uint32_t *length);
// Reads a saved list: ORs the usage words in, hands the caller a new face list
// (when the buffer has faces; free it with the engine's freeFaces) and replaces
// the core's analysis (when the buffer has entries), faces rescaled by
// referenceSize / the saved size. 0; -9 for a missing, short, altered or
// ill-fitting buffer (nothing changed); -4 for null out pointers when it has faces; -3 when the
// faces or the entries cannot be rebuilt (the other part is still read, no
// rescaling).
SFBResult SFB_ImportFaces(SFBEngine *engine, const uint8_t *buffer, uint32_t length, uint32_t referenceSize,
                          SFBFaceRecord **faces, int32_t *count);
