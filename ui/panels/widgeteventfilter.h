#pragma once

#include <QEvent>
#include <QObject>
#include <QSet>
#include <QVector>

#include <functional>

class QWidget;

// Calls one handler for chosen event types on a list of widgets, always with
// the first widget of the list (not the one the event reached); the handler's
// result becomes the filter's, so true consumes the event. The panels use it
// for activation on use, with the row's switch first.
class WidgetEventFilter : public QObject
{
    Q_OBJECT

  public:
    using Handler = std::function<bool(QObject *)>;

    WidgetEventFilter(const QSet<QEvent::Type> &eventTypes, QObject *parent = nullptr);

    // Appends the widgets and installs the filter on each.
    void addWidgets(const QVector<QWidget *> &widgets);
    void setHandler(Handler handler);
    const QVector<QWidget *> &widgets() const { return m_widgets; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QSet<QEvent::Type> m_eventTypes;
    QVector<QWidget *> m_widgets;
    Handler m_handler;
};
