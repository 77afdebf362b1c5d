#pragma once

#include "model/document/vekimage.h"

#include <QList>
#include <QMap>

#include <functional>

// The developed working copy of each photo the user changed in the RAW editor.
using RawEditorChanges = QMap<SharedVekImage, SharedVekImage>;

// How the main window opens the RAW editor: the editor is made, given the
// photos with current shown first, and shown; closed runs with the changes on
// every close of the editor, Cancel included (the main window stays disabled
// until then). The application installs the editor window; tests install a
// stand-in. None installed: the editor is not opened.
using RawEditorLauncher =
    std::function<void(const QList<SharedVekImage> &photos, const SharedVekImage &current,
                       std::function<void(const RawEditorChanges &)> closed)>;
