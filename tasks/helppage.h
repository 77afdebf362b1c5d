#pragma once

#include <QString>

class QWidget;

// Opens a help page: the configured help site's page in the user's browser,
// or else the matching page of the guide shipped with the application (its
// own window). Without a guide page, an empty address (no help site
// configured), a placeholder on the reserved ".example" domain or a browser
// that does not answer each get a message saying so, so that a help button
// never silently does nothing. The message runs through ModalSeam.
namespace HelpPage
{

// True when the page was handed to a browser or the guide shows `guidePage`
// (a file name under ":/help/"; empty for none).
bool open(QWidget *parent, const QString &address, const QString &guidePage = QString());

// The guide's page for a page of the help site's panel pages
// ("v3-help-tonegroup.html" gives "tone.html").
QString guidePageFor(const QString &sitePage);

// The message shown while no help site is configured.
QString notConfiguredText();

} // namespace HelpPage
