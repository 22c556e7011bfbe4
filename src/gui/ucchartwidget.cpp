/*
 * Draws a chart of the data it is given and saves it as a PNG. Set_Data swaps the data and asks
 * for a repaint; paintEvent and Render both draw through Paint_Uc_Chart, so screen and saved
 * picture come from the same code. Save_As_PNG asks for a name and hands it to Save_Image, whose
 * failure text stays in save_error for paintEvent to draw over the chart.
 */
#include "ucchartwidget.h"

#include "chartpainter.h"
#include "dialogseam.h"

#include <QAction>
#include <QFileInfo>
#include <QPainter>

TUcChartWidget::TUcChartWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("uc_chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    save_action = new QAction(QStringLiteral("Save Chart as PNG..."), this);
    save_action->setObjectName(QStringLiteral("save_chart_action"));
    // There is nothing to save yet; Set_Data switches the action with the data.
    save_action->setEnabled(false);
    addAction(save_action);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(save_action, &QAction::triggered, this, &TUcChartWidget::Save_As_PNG);
}

void TUcChartWidget::Set_Data(const TUcChartData& chart_data)
{
    data = chart_data;
    save_error.clear();
    save_action->setEnabled(!data.Is_Empty());
    update();
}

void TUcChartWidget::Clear()
{
    Set_Data(TUcChartData());
}

QImage TUcChartWidget::Render(const QSize& size) const
{
    // isEmpty holds as soon as one side is zero or less. The floor of 1 x 1 keeps the image from
    // being null.
    const QSize image_size = size.isEmpty() ? this->size().expandedTo(QSize(1, 1)) : size;
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A painter on an image does not start with the widget's font.
    painter.setFont(font());
    Paint_Uc_Chart(painter, QRectF(QPointF(0, 0), QSizeF(image_size)), data);
    return image;
}

// The picture grows per side: a 560 x 300 widget saves 900 x 540, a 1200 x 400 one 1200 x 540.
bool TUcChartWidget::Save_Image(const QString& file_name)
{
    // a small widget would make a poor picture for a certificate or a report
    const QSize image_size = size().expandedTo(QSize(900, 540));
    if (!Save_Chart_Image(Render(image_size), file_name, &save_error))
    {
        update();
        return false;
    }
    save_directory = QFileInfo(file_name).absolutePath();
    emit Chart_Saved(file_name);
    return true;
}

void TUcChartWidget::Save_As_PNG()
{
    const QString file_name = Dialog_Seam::Save_File_Name(
        this, QStringLiteral("Save the chart as a PNG image"), save_directory,
        QStringLiteral("PNG images (*.png)"), QStringLiteral(".png"));
    if (file_name.isEmpty())
        return;
    Save_Image(file_name);
}

QSize TUcChartWidget::sizeHint() const
{
    return QSize(560, 300);
}

QSize TUcChartWidget::minimumSizeHint() const
{
    return QSize(260, 200);
}

void TUcChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint_Uc_Chart(painter, QRectF(rect()), data);
    if (!save_error.isEmpty())
    {
        // Nothing else tells the user that the file is not there.
        painter.setPen(QColor(200, 0, 0));
        painter.drawText(QRectF(rect()).adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("Chart not saved: %1").arg(save_error));
    }
}
