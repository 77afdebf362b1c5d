#pragma once

#include <QString>

class QWidget;

// Opens a help page in the user's browser. An empty address (no help site
// configured), a placeholder on the reserved ".example" domain or a browser
// that does not answer each get a message saying so, so that a help button
// never silently does nothing. The message runs through ModalSeam.
namespace HelpPage
{

// True when the page was handed to a browser.
bool open(QWidget *parent, const QString &address);

// The message shown while no help site is configured.
QString notConfiguredText();

} // namespace HelpPage
