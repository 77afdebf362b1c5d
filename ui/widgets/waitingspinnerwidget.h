#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTimer;

// A self-drawn busy indicator: a ring of rounded bars, the current one opaque
// and those behind it fading, turned a bar at a time by a timer, with a line
// of text under the ring. It can centre itself on its parent and disable the
// parent while it spins. Hidden and stopped until start().
class WaitingSpinnerWidget : public QWidget
{
    Q_OBJECT

  public:
    WaitingSpinnerWidget(QWidget *parent, bool centerOnParent, bool disableParentWhenSpinning);
    ~WaitingSpinnerWidget() override;

    void setColor(QColor color) { m_color = color; }
    void setTextColor(QColor color) { m_textColor = color; }
    void setRevolutionsPerSecond(double revolutionsPerSecond);
    void setInnerRadius(int radius);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setText(QString text);
    void setTextFont(QFont font);

    bool isSpinning() const { return m_spinning; }
    int currentLine() const { return m_currentLine; }
    int interval() const;

    // The colour of the bar `distance` bars behind the current one.
    static QColor lineColor(int distance, int lineCount, double trailFadePercentage, double minOpacity,
                            QColor color);

  public slots:
    void start();
    void stop();
    void rotate();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void updateSize();
    void updateTimer();
    void updatePosition();

    QColor m_color = Qt::black;
    double m_roundness = 100.0;
    double m_minimumTrailOpacity = 3.14159265358979323846;
    double m_trailFadePercentage = 80.0;
    double m_revolutionsPerSecond = 3.14159265358979323846 / 2.0;
    int m_numberOfLines = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    QTimer *m_timer;
    bool m_centerOnParent;
    bool m_disableParentWhenSpinning;
    int m_currentLine = 0;
    bool m_spinning = false;
    QString m_text;
    QFont m_textFont;
    QColor m_textColor = Qt::black;
};
