#ifndef STROVEL_NAMEDIALOG_H
#define STROVEL_NAMEDIALOG_H

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for one name. The caller sets the window title and runs it with exec
// (through Dialog_Seam, so that tests can answer it).
class TNameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TNameDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString Name() const;
    void Set_Name(const QString& name);

private slots:
    void Text_Changed(const QString& text);

private:
    QLineEdit* name_edit = nullptr;
    QPushButton* ok_button = nullptr;
};

#endif
