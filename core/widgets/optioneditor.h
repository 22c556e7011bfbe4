#ifndef STROVEL_OPTIONEDITOR_H
#define STROVEL_OPTIONEDITOR_H

#include <QDateTime>
#include <QItemDelegate>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QToolButton;
class TOptionEditorWidget;

// Kinds of option, kept in the user role of column 1. A selection list keeps
// its choices (a QStringList) there instead of a kind number.
enum TOptionKind
{
    OPTION_TEXT = 1,
    OPTION_DIRECTORY_PATH = 2,
    OPTION_YES_NO = 3,
    OPTION_DATE_TIME = 4
};

// Format of date-and-time values, both as stored text and in the editor.
QString Option_Date_Time_Format();

// A line edit with a browse button at its right end; the editor of
// directory-path options.
class TPathEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TPathEdit(QWidget* parent = nullptr);

    void Set_Cell(int row, int column);
    int Row() const { return row; }
    int Column() const { return column; }

signals:
    void Browse_Path(QString path, int row, int column);

private slots:
    void Browse_Path_Clicked();

private:
    QToolButton* browse_button = nullptr;
    int row = 0;
    int column = 0;
};

// Creates, fills and reads the editors of the option rows' value column.
class TOptionItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit TOptionItemDelegate(QObject* parent = nullptr);

    void Set_Owner(TOptionEditorWidget* owner_widget) { owner = owner_widget; }
    int Row() const { return row; }
    int Column() const { return column; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void List_Item_Changed(int row, QString text);

private slots:
    void Combo_Item_Changed(int index);
    void commitAndCloseEditor();

private:
    TOptionEditorWidget* owner = nullptr;
    // the cell whose editor was filled last; setEditorData is const in the base
    mutable int row = 0;
    mutable int column = 0;
};

// A two-column property list: one option per top-level row, its value in
// column 1 edited in place by an editor that suits the option's kind.
// Columns 2 to 6 carry further texts for owners that show more columns.
class TOptionEditorWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TOptionEditorWidget(QWidget* parent = nullptr);
    ~TOptionEditorWidget() override;

    TOptionItemDelegate* Delegate() const { return delegate; }

    int AddSelectionListOption(const QString& name, const QStringList& Items, int DefaultIndex,
                               const QString& t2 = QString(), const QString& t3 = QString(),
                               const QString& t4 = QString(), const QString& t5 = QString(),
                               const QString& t6 = QString());
    int AddTextOption(const QString& name, const QString& value, const QString& t2 = QString(),
                      const QString& t3 = QString(), const QString& t4 = QString(),
                      const QString& t5 = QString(), const QString& t6 = QString());
    int AddIntegerOption(const QString& name, int value, const QString& t2 = QString(),
                         const QString& t3 = QString(), const QString& t4 = QString(),
                         const QString& t5 = QString(), const QString& t6 = QString());
    int AddPathOption(const QString& name, const QString& path);
    int AddDateTimeOption(const QString& name, const QDateTime& value);
    int AddYesNoOption(const QString& name, bool value, const QString& t2 = QString(),
                       const QString& t3 = QString(), const QString& t4 = QString(),
                       const QString& t5 = QString(), const QString& t6 = QString());

    QString OptionName(int row) const;
    QString OptionValue(int row) const;
    bool SetOptionValue(int row, const QString& text);
    bool SetOptionValue(int row, int value);
    void SetSelectionListIndex(int row, int index);

signals:
    void SelectionListItemChanged(int row, QString text);

public slots:
    void Path_Edit_Browse(QString path, int row, int column);

private slots:
    void Edit_List_Changed(int row, QString text);

private:
    QTreeWidgetItem* Append_Option(const QString& name, const QString& value, const QVariant& kind,
                                   const QStringList& further_texts, Qt::ItemFlags flags);

    TOptionItemDelegate* delegate = nullptr;
};

#endif
