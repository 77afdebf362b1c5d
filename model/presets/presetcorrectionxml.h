#pragma once

class Preset;
class QXmlStreamReader;
class QXmlStreamWriter;

// The correction elements of a preset's profile: "correction" holds layer 0 of
// the preset's layered parameters (two forms, versions 3 and 2), and
// "correctionLayer1" to "correctionLayer3" hold the finishing values, local LUTs
// and mask of the other layers.
//
// Values are plain text elements. The readers write into the preset's existing
// parameters: an absent element keeps the value that was there. A value that does
// not decode takes its fallback (0, false, the zero LUT); a value outside the
// range the panels can produce, or one that is not a finite number, is clamped
// and logged, so a damaged or hostile file can never put an impossible value
// into a correction.

// The version-3 "correction" element from layer 0.
void writeCorrection(QXmlStreamWriter &writer, const Preset &preset);

// The element "correctionLayer<layer>" for layers 1 to 3; nothing for any other
// index or for a layer without a mask.
void writeCorrectionLayer(QXmlStreamWriter &writer, const Preset &preset, int layer);

// The version-2 "correction" element from layer 0, switches combined with their
// tool groups.
void writeCorrectionV2(QXmlStreamWriter &writer, const Preset &preset);

// Reads a "correction" element (either version) into layer 0 and layersEnabled.
// The reader stands on its start tag. When the element names no tool-group
// switch, the ten groups from Tone to QuickCorrect are derived from their
// switches afterwards.
void readCorrection(QXmlStreamReader &reader, Preset &preset);

// Reads a layer element into that layer's block and mask (layers 1 to 3). Any
// other index reads nothing and skips the element.
void readCorrectionLayer(QXmlStreamReader &reader, Preset &preset, int layer);
