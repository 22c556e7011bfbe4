#ifndef STROVEL_UCCHARTWIDGET_H
#define STROVEL_UCCHARTWIDGET_H

#include "ucchartdata.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class QAction;

// The report page's chart of Uc and U against length. It shows what it is
// given; its context menu saves it as a PNG image.
class TUcChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TUcChartWidget(QWidget* parent = nullptr);

    void Set_Data(const TUcChartData& data);
    void Clear();
    const TUcChartData& Data() const { return data; }

    // The chart drawn into an image of the given size (the widget's own when empty).
    QImage Render(const QSize& size = QSize()) const;
    // False with Last_Save_Error() set when the file could not be written.
    bool Save_Image(const QString& file_name);
    QString Last_Save_Error() const { return save_error; }
    // Where the next save dialog starts; a successful save moves it to that file's folder.
    void Set_Save_Directory(const QString& directory) { save_directory = directory; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // the chart was written to the file
    void Chart_Saved(const QString& file_name);

public slots:
    // Asks for a file name and saves the chart there.
    void Save_As_PNG();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TUcChartData data;
    QAction* save_action = nullptr;
    QString save_error;
    QString save_directory;
};

#endif
