// The report page's statements of conformity: the lines under the U line,
// the decision rule of this report and a deviation measured at a length,
// worked out by the model from what the page shows.

#include "reportwidget.h"

#include "coverage.h"
#include "reportsummary.h"
#include "ucchartwidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Item data of the chooser entry that leaves the group's own rule in force. Conformity_Choice
// tests for it, so it must differ from the integer value of each TDecisionRule.
const int group_rule = -1;
} // namespace

// Builds the panel as a child of the page, which therefore owns it, and returns it for the caller
// to place. The other methods here use the labels, fields and chooser without null checks, so this
// has to run before any of them.
QWidget* TReportWidget::Make_Conformity_Panel()
{
    conformity_panel = new QWidget(this);
    conformity_panel->setObjectName(QStringLiteral("conformity_panel"));
    QGridLayout* layout = new QGridLayout(conformity_panel);
    layout->setContentsMargins(0, 0, 0, 0);

    conformity_label = new QLabel(conformity_panel);
    conformity_label->setObjectName(QStringLiteral("conformity_label"));
    conformity_label->setTextFormat(Qt::PlainText);
    conformity_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    conformity_label->setWordWrap(true);
    layout->addWidget(conformity_label, 0, 0, 1, 7);

    layout->addWidget(new QLabel(QStringLiteral("Decision rule:"), conformity_panel), 1, 0);
    decision_rule_chooser = new QComboBox(conformity_panel);
    decision_rule_chooser->setObjectName(QStringLiteral("decision_rule_chooser"));
    decision_rule_chooser->setToolTip(
        QStringLiteral("The rule of this report's statements of conformity; the group's rule "
                       "is set on the Report Groups page."));
    // Added first so that it has index 0: the entry a new chooser starts on, and the one
    // Set_Decision_Rule_Choice falls back to.
    decision_rule_chooser->addItem(QStringLiteral("As the group states"), group_rule);
    for (const TDecisionRule rule : Decision_Rules())
        decision_rule_chooser->addItem(Decision_Rule_Short_Name(rule), static_cast<int>(rule));
    layout->addWidget(decision_rule_chooser, 1, 1);

    layout->addWidget(new QLabel(QStringLiteral("Measured at L (mm):"), conformity_panel), 1, 2);
    measured_length_field = new QLineEdit(conformity_panel);
    measured_length_field->setObjectName(QStringLiteral("measured_length_field"));
    measured_length_field->setMaximumWidth(110);
    layout->addWidget(measured_length_field, 1, 3);
    QLabel* deviation_label = new QLabel(QStringLiteral("deviation x:"), conformity_panel);
    deviation_label->setToolTip(
        QStringLiteral("The measured deviation from nominal, in µm (°C for a temperature group)."));
    layout->addWidget(deviation_label, 1, 4);
    measured_deviation_field = new QLineEdit(conformity_panel);
    measured_deviation_field->setObjectName(QStringLiteral("measured_deviation_field"));
    measured_deviation_field->setMaximumWidth(110);
    layout->addWidget(measured_deviation_field, 1, 5);
    measured_button = new QPushButton(QStringLiteral("Judge"), conformity_panel);
    measured_button->setObjectName(QStringLiteral("measured_button"));
    measured_button->setToolTip(
        QStringLiteral("The probability that the item conforms (JCGM 106) and the decision "
                       "under the rule."));
    layout->addWidget(measured_button, 1, 6);
    // Column 7 has no widget in the row of fields and takes the spare width, which keeps the
    // fields together on the left.
    layout->setColumnStretch(7, 1);

    measured_label = new QLabel(conformity_panel);
    measured_label->setObjectName(QStringLiteral("measured_label"));
    measured_label->setTextFormat(Qt::PlainText);
    measured_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    measured_label->setWordWrap(true);
    layout->addWidget(measured_label, 2, 0, 1, 8);

    // The activated signal comes only from a choice by the user; setCurrentIndex does not emit it,
    // so code that changes the entry must call the slot itself.
    connect(decision_rule_chooser, QOverload<int>::of(&QComboBox::activated), this,
            &TReportWidget::Decision_Rule_Changed);
    connect(measured_button, &QPushButton::clicked, this, &TReportWidget::Measured_Requested);
    connect(measured_deviation_field, &QLineEdit::returnPressed, this,
            &TReportWidget::Measured_Requested);
    // Stays hidden until Show_Conformity finds both a report and a tolerance.
    conformity_panel->hide();
    return conformity_panel;
}

// Only stores the choice. The lines and the chart's limits pick it up when they are next shown.
void TReportWidget::Set_Group_Conformity(const TConformityChoice& choice)
{
    group_conformity = choice;
}

void TReportWidget::Set_Decision_Rule_Choice(int rule)
{
    // findData gives -1 for a rule without an entry, which then selects index 0, the group's rule.
    const int index = decision_rule_chooser->findData(rule);
    decision_rule_chooser->setCurrentIndex(index < 0 ? 0 : index);
    Decision_Rule_Changed(decision_rule_chooser->currentIndex());
}

// Only the rule can be overridden on the page; the tolerance is the group's in either case.
TConformityChoice TReportWidget::Conformity_Choice() const
{
    TConformityChoice choice = group_conformity;
    const int rule = decision_rule_chooser->currentData().toInt();
    if (rule != group_rule)
        choice.rule = rule;
    return choice;
}

QString TReportWidget::Conformity_Text() const
{
    return conformity_label->text();
}

QString TReportWidget::Measured_Text() const
{
    return measured_label->text();
}

// Show_Chart ends by calling Show_Conformity, so the lines are refreshed on both paths. The index
// is not needed because Conformity_Choice reads the chooser.
void TReportWidget::Decision_Rule_Changed(int)
{
    // the chart's acceptance limits follow the rule too
    if (!uc_chart->Data().Is_Empty())
        Show_Chart(uc_chart->Data());
    else
        Show_Conformity();
}

void TReportWidget::Measured_Requested()
{
    Judge_Measured(measured_length_field->text(), measured_deviation_field->text());
}

void TReportWidget::Judge_Measured(const QString& length_text, const QString& deviation_text)
{
    if (!report_shown)
        return;
    double length = 0.0;
    double deviation = 0.0;
    QString error;
    // Both fields are joined into one text for the parser: " 100 " and "0.3" become "100=0.3".
    if (!Parse_Measured(length_text.trimmed() + QLatin1Char('=') + deviation_text, &length,
                        &deviation, &error))
    {
        // Input that does not parse also drops the deviation judged before, so Measured_Deviations
        // returns none while the message stands.
        has_measured = false;
        measured_found.clear();
        measured_label->setText(QStringLiteral("Not judged: %1").arg(error));
        measured_label->setVisible(true);
        return;
    }
    has_measured = true;
    measured_length = length;
    measured_deviation = deviation;
    measured_found.clear();
    // No probability equals -1, so the next Show_Conformity has to look up the new deviation even
    // though the chosen probability is unchanged.
    measured_probability = -1.0;
    Show_Conformity();
}

std::vector<std::pair<double, double>> TReportWidget::Measured_Deviations() const
{
    if (!has_measured)
        return {};
    return {{measured_length, measured_deviation}};
}

// Forgets the judged deviation, but keeps the group's choice, the chosen rule and the text typed
// in the fields.
void TReportWidget::Clear_Conformity()
{
    has_measured = false;
    measured_found.clear();
    measured_probability = -1.0;
    conformity_label->clear();
    measured_label->clear();
    conformity_panel->hide();
}

void TReportWidget::Show_Conformity()
{
    const TConformityChoice choice = Conformity_Choice();
    if (!report_shown || !choice.has_tolerance)
    {
        conformity_label->clear();
        measured_label->clear();
        conformity_panel->setVisible(false);
        return;
    }
    const double probability = Coverage_Probability();
    // Runs again at each step of the chart, so the lookup is made only for a new deviation or
    // another probability. Going from 95.45 % to a different entry repeats it; a redraw at 95.45 %
    // does not. Exact comparison works because both values come from Coverage_Probability.
    if (has_measured && report_lookup.measure && measured_probability != probability)
    {
        measured_found = {report_lookup.measure(measured_length, measured_deviation, probability)};
        measured_probability = probability;
    }
    const TConformityStatements statements =
        Report_Conformity_Statements(choice, d_sections, d_correlations, probability, report_length,
                                     uc_chart->Data(), measured_found);
    QStringList lines = statements.Lines();
    // The measured deviation has a label of its own, so as many lines are taken off the end as
    // there are measured statements: with one statement, four lines become three.
    for (std::size_t i = 0; i < statements.measured.size(); ++i)
        lines.removeLast();
    conformity_label->setText(lines.join(QLatin1Char('\n')));
    if (!statements.measured.empty())
        measured_label->setText(statements.measured.front().line);
    else if (has_measured)
        measured_label->clear();
    // an empty line would leave a gap under the fields
    measured_label->setVisible(!measured_label->text().isEmpty());
    conformity_panel->setVisible(true);
}
