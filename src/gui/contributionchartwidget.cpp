/*
 * Paints the contribution chart from one stored copy of the data, on screen in paintEvent and into
 * an image in Render, through the same painting function. Set_Data replaces the copy and schedules
 * a repaint. No bar positions are kept: a tooltip request has the bars laid out afresh for the
 * widget's present size.
 */
#include "contributionchartwidget.h"

#include "chartpainter.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

TContributionChartWidget::TContributionChartWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contribution_chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TContributionChartWidget::Set_Data(const TContributionData& contribution_data)
{
    data = contribution_data;
    update();
}

void TContributionChartWidget::Clear()
{
    Set_Data(TContributionData());
}

QImage TContributionChartWidget::Render(const QSize& size) const
{
    // The default argument is an empty size; the lower bound of 1 x 1 keeps the image from being
    // null, which a painter could not open.
    const QSize image_size = size.isEmpty() ? this->size().expandedTo(QSize(1, 1)) : size;
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A painter takes the font over by itself from a widget, but not from an image.
    painter.setFont(font());
    Paint_Contribution_Chart(painter, QRectF(QPointF(0, 0), QSizeF(image_size)), data);
    return image;
}

QSize TContributionChartWidget::sizeHint() const
{
    return QSize(420, 300);
}

QSize TContributionChartWidget::minimumSizeHint() const
{
    return QSize(200, 200);
}

QString TContributionChartWidget::Tooltip_At(const QPoint& position) const
{
    const std::vector<TContributionBar> bars = Contribution_Chart_Bars(
        QRectF(rect()), data, font(), const_cast<TContributionChartWidget*>(this));
    for (const TContributionBar& bar : bars)
    {
        if (bar.line_rect.contains(position))
            return Plain_Tooltip(QStringLiteral("%1: %2").arg(bar.label, Share_Text(bar.share)));
    }
    return QString();
}

bool TContributionChartWidget::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const QHelpEvent* help = static_cast<const QHelpEvent*>(event);
    const QString tip = Tooltip_At(help->pos());
    if (tip.isEmpty())
    {
        // Takes away the tip of a bar the pointer has left; the ignored event goes on to the
        // parent widget.
        QToolTip::hideText();
        event->ignore();
    }
    else
    {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

void TContributionChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint_Contribution_Chart(painter, QRectF(rect()), data);
}
