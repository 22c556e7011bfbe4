#ifndef STROVEL_MONTECARLOWIDGET_H
#define STROVEL_MONTECARLOWIDGET_H

#include "montecarlo.h"
#include "montecarlochart.h"

#include <QImage>
#include <QSize>
#include <QWidget>

class TMonteCarloWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TMonteCarloWidget(QWidget* parent = nullptr);

    // the result of a run for the report at `length` (mm)
    void Set_Result(const TMonteCarloResult& result, double length);
    void Clear();
    const TMonteCarloResult& Result() const { return result; }
    bool Has_Result() const { return result.status == MONTE_CARLO_DONE; }

    // The chart drawn into an image of the given size (the widget's own when empty).
    QImage Render(const QSize& size = QSize()) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TMonteCarloResult result;
    double length = 0.0;
};

#endif
