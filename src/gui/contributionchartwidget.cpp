#include "contributionchartwidget.h"

#include "chartpainter.h"

#include <QPainter>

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
    const QSize image_size = size.isEmpty() ? this->size().expandedTo(QSize(1, 1)) : size;
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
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

void TContributionChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint_Contribution_Chart(painter, QRectF(rect()), data);
}
