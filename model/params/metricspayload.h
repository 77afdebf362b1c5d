#pragma once

#include <QByteArray>
#include <QSharedPointer>

class Preset;

// "off" when the feature is off or its level is 0; otherwise the level as a
// share of the reference: "1-32", "33-66", "67-99" or "100".
QByteArray strengthBucket(float level, bool on, float reference);

// The 48-field, pipe-separated description of a preset that the usage event
// "image_saved" carries (ASCII, no line feed, ends with "|").
QByteArray metricsPresetPayload(const QSharedPointer<Preset> &preset, bool cropOn);
