#pragma once

// A photo platform whose faces the test scripts: it answers the face list
// model's calls from plain lists and counts what it was asked, and serves a
// preview image and the full-resolution width for thumbnails.

#include "model/document/documentplatform.h"
#include "model/document/faceplatform.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>

class ScriptedFacePlatform : public DocumentPlatform, public FacePlatform
{
  public:
    QList<VEK_FACE> faces;         // what getFaces reports
    QList<VEK_FACE> detectedFaces; // what redetectFaces restores
    int getResult = 0;
    int updateResult = 0;
    int addResult = 0;
    int redetects = 0;
    QList<VEK_FACE> updates;
    QImage preview;    // the uncorrected preview; null: no image
    int fullWidth = 0; // 0: rawInfo gives no width

    FacePlatform *facePlatform() override { return this; }

    int image(QImage &out, bool uncorrected, bool fullSize) override
    {
        if (!uncorrected || fullSize || preview.isNull())
            return -3;
        out = preview;
        return 0;
    }

    int getFaces(QList<VEK_FACE> *out) override
    {
        if (getResult != 0)
            return getResult;
        *out = faces;
        return 0;
    }

    int addFace(VEK_FACE *face, int count) override
    {
        if (count != 1 || addResult != 0)
            return addResult != 0 ? addResult : -1;
        std::uint32_t top = 0;
        for (const VEK_FACE &f : faces)
            top = std::max(top, f.id);
        face->id = top + 1;
        faceGeometry(face);
        faces.append(*face);
        return 0;
    }

    int updateFace(VEK_FACE *face) override
    {
        updates.append(*face);
        if (updateResult != 0)
            return updateResult;
        for (VEK_FACE &f : faces)
            if (f.id == face->id)
                f = *face;
        return 0;
    }

    int redetectFaces() override
    {
        ++redetects;
        faces = detectedFaces;
        return 0;
    }

    int rawInfo(bool *found, QByteArray *, QByteArray *, int *width, int *height) override
    {
        if (found)
            *found = false;
        if (fullWidth <= 0)
            return -1;
        *width = fullWidth;
        *height = preview.isNull() ? 0 : fullWidth * preview.height() / std::max(1, preview.width());
        return 0;
    }

    // The platform's rule in round numbers: a square of 2.2 eye distances,
    // centred half a distance below the eyes' midpoint. Eyes 10 apart on a
    // level line at (x, y) and (x + 10, y) give the box (x - 6, y - 6, 22, 22).
    void faceGeometry(VEK_FACE *face) override
    {
        const double dx = face->rightEye.x - face->leftEye.x;
        const double dy = face->rightEye.y - face->leftEye.y;
        const double d = std::hypot(dx, dy);
        if (d <= 0)
            return;
        const double cx = (face->leftEye.x + face->rightEye.x) / 2.0 - dy / d * 0.5 * d;
        const double cy = (face->leftEye.y + face->rightEye.y) / 2.0 + dx / d * 0.5 * d;
        const int side = int(std::lround(2.2 * d));
        face->x = int(std::lround(cx - side / 2.0));
        face->y = int(std::lround(cy - side / 2.0));
        face->width = side;
        face->height = side;
        face->angle = int(std::lround(std::atan2(dy, dx) * 180.0 / M_PI));
    }

    // A detected face with its eyes and the box the rule gives them.
    static VEK_FACE face(std::uint32_t id, VEK_POINT left, VEK_POINT right)
    {
        VEK_FACE f{};
        f.id = id;
        f.leftEye = left;
        f.rightEye = right;
        ScriptedFacePlatform().faceGeometry(&f);
        return f;
    }

    // A detected face with a given box and eyes inside it.
    static VEK_FACE boxFace(std::uint32_t id, int x, int y, int w, int h)
    {
        VEK_FACE f{};
        f.id = id;
        f.x = x;
        f.y = y;
        f.width = w;
        f.height = h;
        f.leftEye = {x + w / 3, y + h / 3};
        f.rightEye = {x + 2 * w / 3, y + h / 3};
        return f;
    }
};
