#pragma once

// What a photographer must be able to read: every text of a window shown
// whole (not elided, not cut by its widget or its parents) and with a contrast
// against its background of at least 4.5:1, as accessibility guidelines ask of
// text. Measured on the widgets as they are laid out and drawn, so a style
// sheet or a layout that squeezes a label shows.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace legibility
{

constexpr double kMinimumContrast = 4.5;

// WCAG relative luminance of an sRGB colour.
inline double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double e = v / 255.0;
        return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text a widget shows, without mnemonics or markup; empty for widgets
// that show no text of their own.
inline QString shownText(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if ((label->pixmap() && !label->pixmap()->isNull()) || label->movie())
            return QString();
        text = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
    } else if (qobject_cast<const QPushButton *>(w) || qobject_cast<const QCheckBox *>(w) ||
               qobject_cast<const QRadioButton *>(w)) {
        text = static_cast<const QAbstractButton *>(w)->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    }
    return text.trimmed();
}

// The room a button's style leaves for its text (style sheet padding,
// indicator and icon taken off).
inline QRect buttonTextRoom(const QAbstractButton *button)
{
    // The option the button paints with, built from its public state (its own
    // initStyleOption is protected, and reaching it through a cast is undefined).
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element;
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        option.state |= push->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        if (push->isChecked())
            option.state |= QStyle::State_On;
        element = QStyle::SE_PushButtonContents;
    } else {
        option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
        element = qobject_cast<const QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                          : QStyle::SE_RadioButtonContents;
    }
    QRect room = button->style()->subElementRect(element, &option, button);
    if (!button->icon().isNull())
        room.setWidth(room.width() - button->iconSize().width() - 4);
    return room;
}

// Why the widget's text is not shown whole; empty when it is.
inline QString clipping(const QWidget *w, const QString &text)
{
    // A text cut on purpose is whole in its tool tip; one cut with no way to read it is not.
    const bool elided = text.contains(QChar(0x2026)) || text.endsWith(QLatin1String("..."));
    if (elided && w->toolTip().contains(text.left(text.size() - 1).trimmed()) &&
        w->toolTip().size() > text.size())
        return QString();
    if (elided)
        return QStringLiteral("elided to \"%1\"").arg(text);
    const QFontMetrics metrics(w->font());
    int needed = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        needed = std::max(needed, metrics.horizontalAdvance(line));
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        if (label->wordWrap()) {
            const int height = label->heightForWidth(label->width());
            if (height > label->height())
                return QStringLiteral("wrapped into %1 px of height, has %2")
                    .arg(height)
                    .arg(label->height());
            return QString();
        }
        const int lines = text.count(QLatin1Char('\n')) + 1;
        if (needed > room.width())
            return QStringLiteral("needs %1 px, has %2").arg(needed).arg(room.width());
        if (metrics.height() * lines > room.height() + 2)
            return QStringLiteral("needs %1 px of height, has %2")
                .arg(metrics.height() * lines)
                .arg(room.height());
        return QString();
    }
    const QRect room = buttonTextRoom(static_cast<const QAbstractButton *>(w));
    if (needed > room.width())
        return QStringLiteral("needs %1 px, has %2").arg(needed).arg(room.width());
    if (metrics.ascent() > room.height() + 2)
        return QStringLiteral("needs %1 px of height, has %2").arg(metrics.ascent()).arg(room.height());
    return QString();
}

// Where a visible widget sticks out of one of its visible ancestors up to
// `root` (it is cut there); empty when it does not.
inline QString cutByParent(const QWidget *w, const QWidget *root)
{
    QRect box = w->rect();
    for (const QWidget *child = w; child != root && child->parentWidget(); child = child->parentWidget()) {
        const QWidget *parent = child->parentWidget();
        box.translate(child->pos());
        // Scrolled contents are meant to extend past their viewport.
        if (parent->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return QString();
        if (!parent->rect().contains(box))
            return QStringLiteral("cut by %1 (%2x%3 at %4,%5 in %6x%7)")
                .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                    : parent->objectName())
                .arg(box.width())
                .arg(box.height())
                .arg(box.x())
                .arg(box.y())
                .arg(parent->width())
                .arg(parent->height());
        box = box.intersected(parent->rect());
    }
    return QString();
}

// The contrast of a widget's text against what lies behind it: the widget is
// drawn once as it is and once without its text; pixels that change are the
// text, each compared with the background at its place. The strongest text
// pixel counts (anti-aliased edges are paler by nature). 0 when no text pixel
// shows at all.
inline double textContrast(QWidget *w)
{
    QString original;
    auto *label = qobject_cast<QLabel *>(w);
    auto *button = qobject_cast<QAbstractButton *>(w);
    original = label ? label->text() : button->text();
    const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const bool blocked = w->blockSignals(true);
    label ? label->setText(QString()) : button->setText(QString());
    const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    label ? label->setText(original) : button->setText(original);
    w->blockSignals(blocked);
    double best = 0;
    const int height = std::min(with.height(), without.height());
    const int width = std::min(with.width(), without.width());
    for (int y = 0; y < height; ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (a[x] != b[x])
                best = std::max(best, contrast(a[x], b[x]));
    }
    return best;
}

struct Report {
    QStringList problems;
    int textsChecked = 0;
};

// Checks every visible text below root (root included).
inline Report check(QWidget *root, const QString &where)
{
    Report report;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QString text = shownText(w);
        if (text.isEmpty())
            continue;
        ++report.textsChecked;
        const QString name =
            QStringLiteral("%1: %2 \"%3\"")
                .arg(where,
                     w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                               : w->objectName(),
                     text.left(40));
        const QString clipped = clipping(w, text);
        if (!clipped.isEmpty())
            report.problems << name + QStringLiteral(" is clipped: ") + clipped;
        const QString cut = cutByParent(w, root);
        if (!cut.isEmpty())
            report.problems << name + QStringLiteral(" is ") + cut;
        // Disabled controls are exempt from the contrast rule, as in the guidelines.
        if (!w->isEnabled())
            continue;
        const double ratio = textContrast(w);
        if (ratio < kMinimumContrast)
            report.problems << name + QStringLiteral(" has a contrast of %1:1").arg(ratio, 0, 'f', 2);
    }
    return report;
}

} // namespace legibility
