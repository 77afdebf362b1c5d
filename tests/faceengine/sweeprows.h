#pragma once
// The rows of the face robustness sweeps: a face at the edges and corners of an
// odd-sized photo in every pixel format the engine retouches, or turned a
// quarter and a half at chosen places; and the face each row draws.

#include <QtTest>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "faceengine/sfbengine.h"
#include "syntheticface.h"

namespace sweeprows
{

// Every format the engine retouches.
constexpr uint32_t kFormats[] = {
    SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21, SFB_FORMAT_YUYV, SFB_FORMAT_UYVY, SFB_FORMAT_YCBCR444_PLANAR,
    SFB_FORMAT_YCBCR422_PLANAR, SFB_FORMAT_NV12};

// A face's centre on the photo.
using Place = std::pair<double, double>;

// The middle of each side and two opposite corners of a 401 x 301 photo.
inline const std::vector<Place> kEdgesOf401x301 = {{0, 200},   {399, 200}, {200, 0},
                                                   {200, 299}, {0, 0},     {399, 299}};

// The face of a row: centred on its place, `width` across the cheeks, turned
// `roll` degrees clockwise.
inline SyntheticFaceOptions faceAt(double cx, double cy, double width, double roll = 0)
{
    SyntheticFaceOptions o;
    o.cx = cx;
    o.cy = cy;
    o.faceWidth = width;
    o.rollDegrees = roll;
    return o;
}

// The columns of place rows: cx, cy, format (a test may add its own after them).
inline void addPlaceColumns()
{
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::addColumn<uint32_t>("format");
}

// One row per place and format, "place p format f"; `more` appends the values of
// a test's own columns to the row (given the row's number from 0).
inline void addPlaceRows(const std::vector<Place> &places,
                         const std::function<void(QTestData &, int)> &more = nullptr)
{
    int i = 0;
    for (const Place &pl : places)
        for (uint32_t f : kFormats) {
            QTestData &row = QTest::addRow("place %d format %x", i / 7, f) << pl.first << pl.second << f;
            if (more)
                more(row, i);
            ++i;
        }
}

// Columns cx, cy and roll: each place with the face upright, turned a quarter
// and upside down, "x,y roll r".
inline void addTurnRows(const std::vector<Place> &places)
{
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::addColumn<double>("roll");
    for (const Place &pl : places)
        for (double roll : {0.0, 90.0, 180.0})
            QTest::newRow(qPrintable(QString("%1,%2 roll %3").arg(pl.first).arg(pl.second).arg(roll)))
                << pl.first << pl.second << roll;
}

} // namespace sweeprows
