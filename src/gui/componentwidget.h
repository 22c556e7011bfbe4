#ifndef STROVEL_COMPONENTWIDGET_H
#define STROVEL_COMPONENTWIDGET_H

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QToolButton;
class TMessageBox;

// Shows and edits the component selected in the budget tree: its identifiers,
// the dates, length and expansion coefficient of the selected identifier and
// the component's reporting options. It never touches the budget: setters fill
// it without emitting change signals, and every user edit is one signal.
class TComponentWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TComponentWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TComponentWidget() override;

    void Set_Identifiers(const QStringList& names);
    // the names in the order Set_Identifiers gave them, then those added here
    QStringList Identifier_Names() const { return identifier_names; }
    QString Current_Identifier() const;
    // Selects that identifier alone (none for an empty or unknown name), as a
    // click would, and so reports Component_Identifier_Selected.
    void Select_Identifier(const QString& name);

    // dates travel as text in the form "MMM d yyyy" (English month names)
    QString Calibration_Date() const;
    QString Calibration_Due_Date() const;
    void Set_Dates(const QString& calibration_date, const QString& due_date);
    // What Calibration_Date gives after Set_Dates showed this stored text (a
    // text that reads as no date shows today).
    static QString Shown_Date_Text(const QString& stored);
    void Disable_Dates();

    // millimetres
    double Length() const;
    void Set_Length(double length);

    // kept per millimetre and metre and degree; shown in um/m per degree C (x 1000)
    double Expansion_Coefficient() const;
    void Set_Expansion_Coefficient(double value);

    bool Is_Individual() const;
    void Set_Individual();
    void Set_Combined();

    bool Export_Equipment() const;
    void Set_Export_Equipment(bool on);
    bool Limit_Uncertainty_Length() const;
    void Set_Limit_Uncertainty_Length(bool on);

signals:
    void Add_Component_Identifier(QString name);
    void Remove_Component_Identifiers(QStringList names);
    void Rename_Component_Identifiers(QString old_name, QString new_name);
    void Component_Changed();
    void Component_Identifier_Selected(QString name);
    // A name the user typed was refused; `reason` says why, for the status bar.
    void Name_Refused(QString reason);

private slots:
    void Add_Identifier();
    void Remove_Identifiers();
    void Rename_Identifier(QWidget* editor);
    void Identifier_Selected();
    void Data_Changed();

private:
    QListWidgetItem* New_Entry(const QString& name);

    QRadioButton* individual_radio = nullptr;
    QRadioButton* combined_radio = nullptr;
    QCheckBox* hint_check = nullptr;
    QCheckBox* limit_check = nullptr;
    QDateEdit* calibration_date_edit = nullptr;
    QDateEdit* due_date_edit = nullptr;
    QLineEdit* expansion_coefficient_field = nullptr;
    QListWidget* identifier_list = nullptr;
    QLineEdit* length_field = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* remove_button = nullptr;
    TMessageBox* message_box = nullptr;
    QStringList identifier_names;
    QString selected_identifier;
    bool filling = false;
};

#endif
