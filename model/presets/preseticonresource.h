#pragma once

#include <QByteArray>
#include <QString>

// Preset icon drawings come from preset files, which may come from anyone. These
// checks keep an icon from making the program read anything but its own icon
// resources, or render anything that reaches outside the drawing.

// The largest icon drawing that is rendered (bytes).
constexpr qint64 kMaxPresetIconBytes = 256 * 1024;

// The folder of the embedded preset icons.
QString presetIconResourceFolder();

// Reads an embedded preset icon: only a resource path inside the preset icon
// folder, naming an existing resource of at most kMaxPresetIconBytes. False
// (and a log line) for anything else: a disk path, another resource, a path that
// climbs out of the folder, a missing or oversized file.
bool readPresetIconResource(const QString &path, QByteArray &data);

// True when an SVG document references nothing outside itself (every href is a
// fragment "#..." or inline "data:") and is not over the size cap; the renderer
// would otherwise load the files it names.
bool svgIsSelfContained(const QByteArray &svg);
