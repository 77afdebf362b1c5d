#pragma once

#include <QString>

// Registers the embedded style sheets (":/Style/stylesheet.css",
// ":/Style/thumbnail-view-styles.css",
// ":/Style/quickcorrect-styles.css", ":/Style/crop-tool-styles.css", ":/Style/dialog-styles.css"), the
// pictures under ":/Style/Images/" and ":/images/", and the compiled
// translations under ":/translations/" (language_en.qm) and the application
// font ":/Fonts/OpenSans-Regular.ttf", and the guide's pages under ":/help/".
// They live in a static
// library, so start-up (and any test that reads them) calls this once first.
void registerStyleResources();

// The text of an embedded style sheet, or an empty text when it cannot be read.
QString readStyleSheet(const QString &resourcePath);
