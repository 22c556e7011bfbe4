#ifndef STROVEL_STROVELEDITOR_H
#define STROVEL_STROVELEDITOR_H

#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TMessageBox;

// The editor's single main window. Its implementation is split by concern:
// stroveleditor.cpp holds the frame (actions, menus, tabs, Log page, close
// guard); the tree, file and report commands live in their own files.
class TStrovelEditor : public QMainWindow
{
    Q_OBJECT

public:
    explicit TStrovelEditor(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TStrovelEditor() override;

    // Appends one line to the Log page, the columns on a 20-character grid.
    void Log_Message(const QString& c1, const QString& c2 = QString(),
                     const QString& c3 = QString(), const QString& c4 = QString(),
                     const QString& c5 = QString(), const QString& c6 = QString(),
                     const QString& c7 = QString(), const QString& c8 = QString());
    // The same for a line given as a list of columns, as the model's log sink delivers it.
    void Log_Columns(const QStringList& columns);

    // The budget now differs from its file: Save and Save As become available.
    void Set_Modified();
    bool Is_Modified() const { return modified; }

public slots:
    void Tab_Selection_Changed(int index);
    void Exit();
    void View_Budget_Data();
    void View_Variables();
    void View_Groups();
    void View_Report();
    void View_Log();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Create_Actions();
    void Create_Tool_Bar();
    void Create_Menus();
    void Show_Page(int index);
    void Check_View_Action(int index);

    enum TPage
    {
        PAGE_COMPONENTS = 0,
        PAGE_VARIABLES = 1,
        PAGE_GROUPS = 2,
        PAGE_REPORT = 3,
        PAGE_LOG = 4
    };

    QTabWidget* tab_widget = nullptr;
    QWidget* components_container = nullptr;
    QPlainTextEdit* log_page = nullptr;
    QLabel* footer_label = nullptr;
    QLabel* logo_label = nullptr;
    TMessageBox* message_box = nullptr;

    QAction* new_action = nullptr;
    QAction* open_action = nullptr;
    QAction* save_action = nullptr;
    QAction* save_as_action = nullptr;
    QAction* exit_action = nullptr;
    QAction* add_budget_item_action = nullptr;
    QAction* remove_budget_item_action = nullptr;
    QAction* view_components_action = nullptr;
    QAction* view_variables_action = nullptr;
    QAction* view_groups_action = nullptr;
    QAction* view_report_action = nullptr;
    QAction* view_log_action = nullptr;

    bool modified = false;
    QString file_name;
    QString file_directory;
};

#endif
