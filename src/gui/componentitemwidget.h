#ifndef STROVEL_COMPONENTITEMWIDGET_H
#define STROVEL_COMPONENTITEMWIDGET_H

#include "stroveldata.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Shows and edits the component item selected in the budget tree, and for the
// identifier selected on the component page whether it uses the item's default
// expression. It never touches the budget: setters fill it without emitting
// Component_Item_Changed, which reports every user edit.
class TComponentItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TComponentItemWidget(QWidget* parent = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~TComponentItemWidget() override;

    void Set_Distribution_List(const QStringList& names);
    void Set_Uncertainty_Type_List(const QStringList& names);
    void Set_Identifier(const QString& name);

    // the values of TExpressionType, 0 to 3
    int Expression_Type() const;
    void Set_Expression_Type(int type);

    QString Uncertainty_Type_Text() const;
    void Set_Uncertainty_Type(const QString& name);
    QString Distribution_Text() const;
    void Set_Distribution(const QString& name);

    double Sensitivity() const;
    void Set_Sensitivity(double value);

    QString Expression() const;
    void Set_Expression(const QString& text);

    // Why an expression cannot be evaluated with the present variables; empty
    // when it can. The page asks it as the expression is typed and shows the
    // answer under the field; the text is kept as typed all the same.
    using TExpressionCheck = std::function<QString(const QString& expression)>;
    void Set_Expression_Check(TExpressionCheck check);
    // Asks again, for the present variables (they were changed elsewhere).
    void Check_Expression();
    // what the note under the expression says; empty when the expression can be evaluated
    QString Expression_Problem() const { return expression_problem; }

    // No item is shown: every field empty and neutral, so that nothing of the
    // item shown before (another component's, or one removed) passes for the
    // current component's. The page is disabled until an item is shown again.
    void Show_No_Item();

    bool Use_Default_Expression() const;
    void Set_Use_Default_Expression(bool on);
    void Enable_Use_Default(bool on);

    // The item's degrees of freedom and, as the alternative for Type B, its
    // reliability in per cent; the fields always hold accepted values. An
    // empty "Degrees of freedom" field is infinite, an empty "Reliability
    // (%)" field is 0 (none stated).
    double Degrees_Of_Freedom() const;
    void Set_Degrees_Of_Freedom(double value);
    double Reliability_Percent() const;
    void Set_Reliability_Percent(double value);
    // why the last entry in either field was refused; empty once one is accepted
    QString Degrees_Of_Freedom_Error() const { return degrees_of_freedom_error; }

    // The readings the item was worked out from (empty: none). Applying
    // readings on the page sets the expression to the standard uncertainty of
    // their mean, the degrees of freedom to theirs, the item to Type A and
    // Normal, and reports all of it as one edit; readings that cannot be used
    // change nothing and say why in Readings_Error.
    TItemReadings Readings() const { return readings; }
    void Set_Readings(const TItemReadings& value);
    QString Readings_Error() const { return readings_error; }
    // n, the mean, s and the standard uncertainty as the page shows them
    QString Readings_Summary() const;

signals:
    void Component_Item_Changed();

private slots:
    void Use_Default_Toggled(bool checked);
    void Expression_Changed();
    void Item_Modified();
    void Degrees_Of_Freedom_Edited();
    void Reliability_Edited();
    void Apply_Readings();
    void Clear_Readings();

private:
    // the note under the two fields: the refusal in red, or the nu that a
    // reliability gives
    void Show_Degrees_Of_Freedom_Note();
    void Show_Expression_Note();
    void Show_Readings();
    // the unit of the expression's value: mm, mm/m, C or C/m
    QString Unit_Text() const;

    QLabel* heading_label = nullptr;
    QRadioButton* linear_radio = nullptr;
    QRadioButton* temperature_radio = nullptr;
    QRadioButton* independent_radio = nullptr;
    QRadioButton* dependent_radio = nullptr;
    QLabel* unit_label = nullptr;
    QComboBox* distribution_box = nullptr;
    QLineEdit* sensitivity_field = nullptr;
    QLineEdit* expression_field = nullptr;
    QCheckBox* use_default_check = nullptr;
    QComboBox* uncertainty_type_box = nullptr;
    QLineEdit* degrees_of_freedom_field = nullptr;
    QLineEdit* reliability_field = nullptr;
    QLabel* degrees_of_freedom_note = nullptr;
    QLabel* expression_note = nullptr;
    QWidget* readings_box = nullptr;
    QLabel* readings_unit_label = nullptr;
    QPlainTextEdit* readings_field = nullptr;
    QLineEdit* pooled_deviation_field = nullptr;
    QLineEdit* pooled_degrees_of_freedom_field = nullptr;
    QPushButton* readings_apply_button = nullptr;
    QPushButton* readings_clear_button = nullptr;
    QLabel* readings_summary = nullptr;
    QLabel* readings_note = nullptr;
    TItemReadings readings;
    QString readings_error;
    TExpressionCheck expression_check;
    QString expression_problem;
    double degrees_of_freedom;
    double reliability_percent = 0.0;
    QString degrees_of_freedom_error;
    bool filling = false;
};

#endif
