#pragma once

// The before-and-after crops bench_faceplacement saves, and what counts as a
// changed pixel there.

#include "bench/faceplacement/facezones.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

// A pixel has changed when one of its channels moved by 3 or more.
bool changedAt(const QImage &a, const QImage &b, int x, int y);

// Before and after of `area` side by side into FOLDER/NAME.png (nothing without
// a folder or with "-"); with zones, a third panel maps the change: the zone
// grey (the eyes' lid and lash bands lighter), changed pixels inside it green,
// outside it red, the landmarks `points` blue.
void saveCrop(const QString &folder, const QString &name, const QImage &before, const QImage &after,
              const QRect &area, const FaceZones *zones = nullptr, FaceZones::Zone zone = FaceZones::Face,
              const QVector<QPointF> *points = nullptr);

// Before and after of one area, four times enlarged.
void saveEnlarged(const QString &folder, const QString &name, const QImage &before, const QImage &after,
                  const QRect &area);
