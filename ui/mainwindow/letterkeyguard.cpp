#include "ui/mainwindow/letterkeyguard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace
{

bool isPlainLetter(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return others == Qt::NoModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
}

// Tab or Shift+Tab (Qt reports the latter as Backtab) with no other modifier.
bool isTab(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::ShiftModifier;
    return others == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
}

// Widgets for which a letter is input: they search or type with it.
bool takesLetters(const QWidget *w)
{
    return qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Fields the user types into: Tab there moves to the next field.
bool takesText(const QWidget *w)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

} // namespace

LetterKeyGuard::LetterKeyGuard(QWidget *window, QWidget *photoArea, QObject *parent)
    : QObject(parent), m_window(window), m_photoArea(photoArea)
{
}

LetterKeyGuard::~LetterKeyGuard() = default;

bool LetterKeyGuard::letterBelongsTo(const QWidget *focus) const
{
    return inWidgetOfKind(focus, takesLetters);
}

bool LetterKeyGuard::tabBelongsTo(const QWidget *focus) const
{
    return inWidgetOfKind(focus, takesText);
}

bool LetterKeyGuard::inWidgetOfKind(const QWidget *focus, bool (*kind)(const QWidget *)) const
{
    if (!focus || !m_window || focus->window() != m_window)
        return false;
    if (m_photoArea && (focus == m_photoArea || m_photoArea->isAncestorOf(focus)))
        return false;
    // A list's viewport or a combo box's line edit counts as the list or box.
    for (const QWidget *w = focus; w && w != m_window; w = w->parentWidget())
        if (kind(w))
            return true;
    return false;
}

bool LetterKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const auto *focus = static_cast<QWidget *>(watched);
    const bool claimed =
        (isPlainLetter(key) && letterBelongsTo(focus)) || (isTab(key) && tabBelongsTo(focus));
    if (!claimed)
        return false;
    // An accepted override hands the key to the widget instead of the shortcut.
    key->accept();
    return true;
}
