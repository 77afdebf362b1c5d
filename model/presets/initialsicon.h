#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// The icon of a preset without a drawing: the initials of its name, white in the
// off state and in the accent colour in the on state.
class InitialsIcon
{
  public:
    // An invalid size becomes 32 x 32.
    InitialsIcon(const QString &text, const QSize &size);

    // Built on the first call.
    QIcon icon();

  private:
    QString m_text;
    QSize m_size;
    QIcon m_icon;
};

// The upper-cased first letters of the first three words (split at spaces).
QString initialsOf(const QString &text);
