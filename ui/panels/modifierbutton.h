#pragma once

#include <QPushButton>
#include <QVariant>

// A push button that reports which mouse button pressed it and which modifier
// keys were held, on the press itself. The press never reaches QPushButton, so
// the button shows no pressed look and emits none of its own pressed, released
// or clicked signals. Its text is a format whose lowest place marker takes the
// value ("R: %2" with 5 reads "R: 5").
class ModifierButton : public QPushButton
{
    Q_OBJECT

  public:
    explicit ModifierButton(QWidget *parent = nullptr);

    // Stores the format; the text changes at the next setValue.
    void setTextFormat(const QString &format);
    QString textFormat() const { return m_textFormat; }

    void setValue(const QVariant &value);
    QVariant value() const { return m_value; }

  signals:
    void clicked(Qt::MouseButton buttonClicked, Qt::KeyboardModifiers modifiersHeld);

  private:
    void mousePressEvent(QMouseEvent *event) override;

    QString m_textFormat;
    QVariant m_value;
};
