#include "reportwidget.h"

#include "optioneditor.h"
#include "pdfwriter.h"
#include "precondition.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidgetItem>

#include <cmath>

namespace
{
const int report_column_count = 7;

QString No_Selection()
{
    return QStringLiteral("<no selection>");
}

QString Error_Value()
{
    return QStringLiteral("ERR");
}

QLabel* Plain_Label(const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

int Identifier_Position(const TReportSection& section)
{
    for (int i = 0; i < section.identifiers.size(); ++i)
    {
        if (section.identifiers.at(i) == section.identifier)
            return i;
    }
    return 0;
}
} // namespace

TReportWidget::TReportWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    group_chooser = new QComboBox(this);
    group_chooser->setObjectName(QStringLiteral("group_chooser"));
    group_chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    group_chooser->addItem(No_Selection());

    report_tree = new TOptionEditorWidget(this);
    report_tree->setObjectName(QStringLiteral("report_tree"));
    report_tree->setColumnCount(report_column_count);
    report_tree->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Identifier"),
                                  QStringLiteral("Type"), QStringLiteral("Expression"),
                                  QStringLiteral("Sensitivity"),
                                  QStringLiteral("Distribution Type"), QStringLiteral("Value")});

    uc_label = Plain_Label(QString(), this);
    uc_label->setObjectName(QStringLiteral("uc_label"));
    uc_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    pdf_button = new QPushButton(QStringLiteral("Export PDF"), this);
    pdf_button->setObjectName(QStringLiteral("pdf_button"));
    csv_button = new QPushButton(QStringLiteral("Export CSV"), this);
    csv_button->setObjectName(QStringLiteral("csv_button"));

    QGridLayout* grid = new QGridLayout(this);
    grid->addWidget(Plain_Label(QStringLiteral("Report Group:"), this), 0, 0);
    grid->addWidget(group_chooser, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);

    grid->addWidget(Plain_Label(QStringLiteral("Report Data:"), this), 1, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(report_tree, 1, 1, 1, 2);

    grid->addWidget(uc_label, 2, 1, 1, 2);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 3, 0, 1, 3);

    grid->addWidget(Plain_Label(QStringLiteral("Output:"), this), 4, 0);
    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addWidget(pdf_button);
    buttons->addWidget(csv_button);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 4, 1, 1, 2);

    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0, 1, 3);
    grid->setRowStretch(1, 1);

    Set_Exports_Enabled(false);

    connect(pdf_button, &QPushButton::clicked, this, &TReportWidget::Generate_PDF);
    connect(csv_button, &QPushButton::clicked, this, &TReportWidget::Generate_CSV);
    connect(group_chooser, QOverload<int>::of(&QComboBox::activated), this,
            &TReportWidget::Generate_Report);
    connect(report_tree, &TOptionEditorWidget::SelectionListItemChanged, this,
            &TReportWidget::Identifier_Selection_Changed);
}

TReportWidget::~TReportWidget() = default;

// --- group chooser -----------------------------------------------------------

void TReportWidget::Set_Group_Names(const QStringList& names)
{
    const QString remembered = group_chooser->currentText();
    const bool had_group = group_chooser->currentIndex() > 0;

    const bool was_blocked = group_chooser->blockSignals(true);
    group_chooser->clear();
    group_chooser->addItem(No_Selection());
    group_chooser->addItems(names);
    int found = 0;
    for (int i = 0; i < group_chooser->count(); ++i)
    {
        if (group_chooser->itemText(i) == remembered)
        {
            found = i;
            break;
        }
    }
    group_chooser->setCurrentIndex(found);
    group_chooser->blockSignals(was_blocked);

    // The report still shown belongs to a group that is gone: exporting it now
    // would name the export "<no selection>".
    if (had_group && found == 0)
        Set_Exports_Enabled(false);
}

void TReportWidget::Reset_Selection()
{
    if (group_chooser->count() == 0)
        return;
    const bool was_blocked = group_chooser->blockSignals(true);
    group_chooser->setCurrentIndex(0);
    group_chooser->blockSignals(was_blocked);
    Set_Exports_Enabled(false);
}

QString TReportWidget::Group_Name() const
{
    return group_chooser->currentText();
}

QString TReportWidget::Selected_Identifier(const QString& component_name) const
{
    for (const TReportSection& section : d_sections)
    {
        if (section.component_name == component_name)
            return section.identifier;
    }
    return QString();
}

// --- report content ----------------------------------------------------------

void TReportWidget::Begin_Update()
{
    saved_signal_state = report_tree->blockSignals(true);
    Set_Exports_Enabled(true);
}

void TReportWidget::End_Update()
{
    for (int column = 0; column < report_column_count; ++column)
        report_tree->resizeColumnToContents(column);
    report_tree->blockSignals(saved_signal_state);
}

void TReportWidget::Clear_Report()
{
    d_sections.clear();
    report_tree->clear();
    Set_Exports_Enabled(false);
}

void TReportWidget::Add_Section(const TReportSection& section)
{
    // the chooser row needs at least one choice ("[Default]") to show
    STROVEL_REQUIRE(section.rows.empty() || !section.identifiers.isEmpty());

    QFont bold_font = report_tree->font();
    bold_font.setWeight(75);
    const QBrush red_brush(QColor(255, 0, 0), Qt::SolidPattern);

    TReportSection shown = section;
    if (!section.rows.empty())
    {
        shown.list_row = report_tree->AddSelectionListOption(
            section.component_name, section.identifiers, Identifier_Position(section), QString(),
            QString(), QString(), QString(), QString());
        report_tree->topLevelItem(shown.list_row)->setFont(0, bold_font);

        for (const TReportRow& row : section.rows)
        {
            // Texts from budget files go in as plain item text, never as markup.
            QTreeWidgetItem* item = new QTreeWidgetItem();
            item->setText(0, row.name);
            item->setText(2, row.expression_type_text);
            item->setText(3, row.expression);
            item->setText(4, row.sensitivity_text);
            item->setText(5, row.distribution_text);
            item->setText(6, row.value_text);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            report_tree->addTopLevelItem(item);

            if (row.value_text == Error_Value())
            {
                Set_Exports_Enabled(false);
                for (int column = 0; column < report_column_count; ++column)
                    item->setForeground(column, red_brush);
            }
        }
    }
    d_sections.push_back(shown);
}

void TReportWidget::Show_Uc(double length)
{
    const QString length_text = QString::number(length, 'f', 3);
    double constant_sum = 0.0;
    double length_dependent_sum = 0.0;
    for (const TReportSection& section : d_sections)
    {
        if (section.is_variable)
            continue;
        for (const TReportRow& row : section.rows)
        {
            if (row.value_text == Error_Value())
            {
                uc_label->setText(QStringLiteral("Uc at length %1 mm: ERR").arg(length_text));
                return;
            }
            if (row.expression_type_text == QLatin1String("Constant"))
                constant_sum += row.value * row.value;
            else
                length_dependent_sum += row.value * row.value;
        }
    }
    const double uc = std::sqrt(constant_sum + length_dependent_sum);
    uc_label->setText(
        QStringLiteral("Uc at length %1 mm: %2 mm").arg(length_text, QString::number(uc, 'f', 4)));
}

QString TReportWidget::Uc_Text() const
{
    return uc_label->text();
}

// --- export data -------------------------------------------------------------

void TReportWidget::Clear_Export()
{
    export_data.Clear_Export();
}

void TReportWidget::Add_Export_Section(const TReportSection& section, double length)
{
    export_data.Add_Export_Section(section, length);
}

void TReportWidget::Add_Export_Variable(const TExportVariable& variable)
{
    export_data.Add_Export_Variable(variable);
}

void TReportWidget::Calculate_Export_Uc()
{
    export_data.Calculate_Export_Uc();
}

void TReportWidget::Build_Export_Text()
{
    export_data.Build_Export_Text();
}

bool TReportWidget::Write_CSV(const QString& file_name)
{
    const bool written = export_data.Write_CSV(file_name, Group_Name());
    last_write_error = written ? QString() : export_data.Export_Error();
    return written;
}

bool TReportWidget::Write_PDF(const QString& file_name)
{
    QString error;
    const bool written = ::Write_PDF(export_data, Group_Name(), file_name, &error);
    last_write_error = written ? QString() : error;
    return written;
}

// --- slots -------------------------------------------------------------------

void TReportWidget::Refresh()
{
    Generate_Report();
}

void TReportWidget::Generate_Report()
{
    if (group_chooser->currentIndex() > 0)
        emit Create_Report(group_chooser->currentText());
    else
        Clear_Report();
}

void TReportWidget::Generate_PDF()
{
    Request_Export(0);
}

void TReportWidget::Generate_CSV()
{
    Request_Export(1);
}

void TReportWidget::Request_Export(int kind)
{
    // there is no group to export while the chooser shows "<no selection>"
    if (group_chooser->currentIndex() <= 0)
        return;
    export_kind = kind;
    emit Create_Export_Report(group_chooser->currentText());
}

void TReportWidget::Identifier_Selection_Changed(int row, QString text)
{
    // The receivers of Create_Report clear and refill the sections, so no
    // reference into them may be held across the emit below.
    for (TReportSection& section : d_sections)
    {
        if (section.list_row == row)
        {
            section.identifier = text;
            break;
        }
    }
    Generate_Report();
}

void TReportWidget::Set_Exports_Enabled(bool enabled)
{
    pdf_button->setEnabled(enabled);
    csv_button->setEnabled(enabled);
}
