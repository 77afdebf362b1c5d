#pragma once

class QString;

// The merge identifier of an undo command name: the first four bytes of the MD5
// digest of the name in UTF-8, read as a big-endian signed 32-bit number. Equal
// names give equal identifiers; the undo stack never merges an identifier of -1.
int undoCommandId(const QString &name);
