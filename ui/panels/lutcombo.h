#pragma once

#include "model/params/lutid.h"

class QComboBox;

// LUT identifiers in combo boxes whose entries carry a look's identifier as 32
// hexadecimal digits in Qt::UserRole (fillLutComboBox, the corrective-filter
// tree). A tree combo box (TreeComboBox) is searched through all its levels.

// The identifier of the current entry; the zero identifier for an entry
// without one (a group header) and for an empty combo box.
LutId currentLutId(const QComboBox *combo);

// Makes the entry of id current. The zero identifier leaves the combo box as
// it is. An identifier that no entry carries (a preset's look that is not
// installed, a look removed since) gets an entry of its own holding it, so
// the next fill writes the photo's identifier back unchanged; there is at
// most one such entry, replaced by the next unknown identifier and removed
// once a listed look is shown.
void showLutId(QComboBox *combo, const LutId &id);

// True when the current entry is the one that holds an unknown identifier.
bool showsUnknownLut(const QComboBox *combo);
