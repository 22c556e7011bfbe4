#ifndef STROVEL_CONTRIBUTIONCHARTWIDGET_H
#define STROVEL_CONTRIBUTIONCHARTWIDGET_H

#include "reportsummary.h"

#include <QImage>
#include <QSize>
#include <QWidget>

// The report page's bar chart of each row's share of Uc^2 at the reporting
// length. It shows what it is given.
class TContributionChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TContributionChartWidget(QWidget* parent = nullptr);

    void Set_Data(const TContributionData& data);
    void Clear();
    const TContributionData& Data() const { return data; }

    QImage Render(const QSize& size = QSize()) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The whole label and share of the bar at a point of the widget; empty
    // where there is no bar. Labels too long for the chart are cut short, so
    // this is what the tooltip shows.
    QString Tooltip_At(const QPoint& position) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TContributionData data;
};

#endif
