#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the window's one-letter keys (the panels' C, K, T, D, P, L, A, R and
// the window's Z) from firing while the user types or browses: installed on the
// application object, it claims a plain letter for the focused widget when
// that widget lies in `window`, outside `photoArea`, and is a list, a combo
// box, a spin box or a text field, so the letter goes to that widget (its
// keyboard search, its text). With the photo area, or a widget that takes no
// letters, in focus the keys act as before. Keys with Ctrl, Alt or Meta are left
// alone. Tab and Shift+Tab in a field the user types into (a text field, a
// spin box, an editable combo box) are claimed the same way, so they move the
// focus to the next field instead of folding every panel.
class LetterKeyGuard : public QObject
{
    Q_OBJECT

  public:
    LetterKeyGuard(QWidget *window, QWidget *photoArea, QObject *parent = nullptr);
    ~LetterKeyGuard() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Whether a plain letter pressed with `focus` in focus is the widget's own.
    bool letterBelongsTo(const QWidget *focus) const;
    // Whether Tab pressed with `focus` in focus moves between fields.
    bool tabBelongsTo(const QWidget *focus) const;

  private:
    // Whether `focus`, or a widget holding it, is of the kind, in the window
    // and outside the photo area.
    bool inWidgetOfKind(const QWidget *focus, bool (*kind)(const QWidget *)) const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_photoArea;
};
