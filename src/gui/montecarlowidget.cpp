/*
 * Keeps the result of a run together with its report length and paints both through one function,
 * on the widget or into an image. Set_Result replaces the pair and schedules a repaint.
 */
#include "montecarlowidget.h"

#include <QPainter>

TMonteCarloWidget::TMonteCarloWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monte_carlo_chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TMonteCarloWidget::Set_Result(const TMonteCarloResult& run_result, double report_length)
{
    result = run_result;
    length = report_length;
    update();
}

void TMonteCarloWidget::Clear()
{
    // Going through Set_Result also gets the emptied chart repainted.
    Set_Result(TMonteCarloResult(), 0.0);
}

QImage TMonteCarloWidget::Render(const QSize& size) const
{
    const QSize image_size = size.isEmpty() ? this->size().expandedTo(QSize(1, 1)) : size;
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background must be filled before the chart is
    // drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font());
    Paint_Monte_Carlo_Chart(painter, QRectF(QPointF(0, 0), QSizeF(image_size)), result, length);
    return image;
}

QSize TMonteCarloWidget::sizeHint() const
{
    return QSize(420, 300);
}

QSize TMonteCarloWidget::minimumSizeHint() const
{
    return QSize(240, 200);
}

void TMonteCarloWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint_Monte_Carlo_Chart(painter, QRectF(rect()), result, length);
}
