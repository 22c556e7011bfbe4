#ifndef STROVEL_MONTECARLOWIDGET_H
#define STROVEL_MONTECARLOWIDGET_H

#include "montecarlo.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>

class QFont;
class QPaintDevice;
class QPainter;

// What the Monte Carlo check drew, as the report page shows it: the histogram
// of the output's draws as bars, the density of the law of propagation
// (Gaussian of Uc, or t with nu_eff) as a curve over it, the probabilistically
// symmetric coverage interval and the law's +-U as lines. A result that is
// not done draws the background only.
void Paint_Monte_Carlo_Chart(QPainter& painter, const QRectF& rect, const TMonteCarloResult& result,
                             double length);

// The rectangle inside the axes where the chart draws bars and curve for this
// font and device; empty when it draws none.
QRectF Monte_Carlo_Plot_Area(const QRectF& rect, const TMonteCarloResult& result, const QFont& font,
                             QPaintDevice* device);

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
