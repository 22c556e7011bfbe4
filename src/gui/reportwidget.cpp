/*
 * Shows the report of the group picked in the group chooser: a table of sections and rows, result
 * lines that scroll below it, charts, and export buttons. The page works out no report itself. It
 * emits a request with the group's name, and a finished report comes in through Show_Report, which
 * empties the page, adds the sections and then writes the lines that depend on the length.
 * d_sections is the state most methods share: it holds the sections on show together with the
 * identifier chosen for each component, and a new choice is stored there before the next request
 * goes out. The export buttons are turned on when a fill begins, and a bad section or row turns
 * them off for the whole report.
 */
#include "reportwidget.h"

#include "chartpainter.h"
#include "contributionchartwidget.h"
#include "correlations.h"
#include "coverage.h"
#include "duedates.h"
#include "groupcalculation.h"
#include "montecarlowidget.h"
#include "optioneditor.h"
#include "precondition.h"
#include "ucchartwidget.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// The header labels in the constructor and the column numbers 0 to 6 used in Add_Section must
// agree with this count; a new column means changing all of them together.
const int report_column_count = 7;

// Text of the entry at index 0 of the group chooser. The slots tell a real group by an index above
// 0, not by comparing this text.
QString No_Selection()
{
    return QStringLiteral("<no selection>");
}

QString Error_Value()
{
    return QStringLiteral("ERR");
}

// A variable's section is put right on another page than a plain group item, so the two cases need
// different advice.
QString Unidentified_Tooltip(const TReportSection& section)
{
    if (section.is_variable)
        return QStringLiteral("The user variable has no group item of the budget to stand for: "
                              "it has none chosen, or the one chosen was renamed or removed. "
                              "Choose one on the Variables page.");
    return QStringLiteral("No component or component item of the budget has this name: it was "
                          "renamed or removed. Remove it from the group on the Report Groups "
                          "page.");
}

// A QLabel left to itself guesses the format and would render text that looks like HTML as markup.
// Names from a budget can hold such characters, so the labels of this page are made here.
QLabel* Plain_Label(const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The width the identifier chooser's editor needs to show the longest of
// the choices whole, arrow and frame included.
int Chooser_Width(const QWidget& view, const std::vector<TReportSection>& sections)
{
    const QFontMetrics metrics(view.font());
    int text_width = 0;
    for (const TReportSection& section : sections)
    {
        // A section without rows gets no chooser row in Add_Section, so its identifiers need no
        // room.
        if (section.rows.empty())
            continue;
        for (const QString& identifier : section.identifiers)
            text_width = std::max(text_width, metrics.horizontalAdvance(identifier));
    }
    // Zero tells the caller that there is no chooser to make room for; its comparison with the
    // column width then changes nothing.
    if (text_width == 0)
        return 0;
    QStyleOptionComboBox option;
    option.initFrom(&view);
    const QSize contents(text_width, metrics.height());
    return view.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &view).width();
}

// Gives the index of the section's identifier among its choices, the first one if it occurs twice.
// An identifier that is not among them gives 0, so the chooser then stands on the first choice.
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
    budget_report_button = new QPushButton(QStringLiteral("Budget Report…"), this);
    budget_report_button->setObjectName(QStringLiteral("budget_report_button"));
    budget_report_button->setToolTip(
        QStringLiteral("Writes the budget of the group at the reporting length, with its result, "
                       "the CMC statements and the chart, as PDF or OpenDocument text."));
    paper_chooser = new QComboBox(this);
    paper_chooser->setObjectName(QStringLiteral("paper_chooser"));
    paper_chooser->setToolTip(QStringLiteral("Paper of the budget report"));
    paper_chooser->addItem(QStringLiteral("A4"));
    paper_chooser->addItem(QStringLiteral("US Letter"));

    QGridLayout* grid = new QGridLayout(this);
    grid->addWidget(Plain_Label(QStringLiteral("Report Group:"), this), 0, 0);
    grid->addWidget(group_chooser, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);

    grid->addWidget(Plain_Label(QStringLiteral("Report Data:"), this), 1, 0,
                    Qt::AlignLeft | Qt::AlignTop);

    expanded_label = Plain_Label(QString(), this);
    expanded_label->setObjectName(QStringLiteral("expanded_label"));
    expanded_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The lines under the table wrap where the window is narrow: a line that
    // asked for its whole width would widen the window past the screen.
    expanded_label->setWordWrap(true);

    correlation_label = Plain_Label(QString(), this);
    correlation_label->setObjectName(QStringLiteral("correlation_label"));
    correlation_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    correlation_label->setWordWrap(true);
    correlation_label->hide();

    coverage_chooser = new QComboBox(this);
    coverage_chooser->setObjectName(QStringLiteral("coverage_chooser"));
    coverage_chooser->setToolTip(
        QStringLiteral("Coverage probability of U, the CMC statements and the Monte Carlo "
                       "intervals; k follows from it and from the effective degrees of freedom."));
    // The probability goes in as the item's data, so that it can be read back as a number without
    // parsing the text shown.
    for (const TCoverageChoice& choice : Coverage_Choices())
        coverage_chooser->addItem(choice.text, choice.probability);

    monte_carlo_button = new QPushButton(QStringLiteral("Monte Carlo"), this);
    monte_carlo_button->setObjectName(QStringLiteral("monte_carlo_button"));
    monte_carlo_button->setToolTip(
        QStringLiteral("Checks U at the reporting length by the propagation of distributions "
                       "(Monte Carlo, JCGM 101)."));
    monte_carlo_progress = new QProgressBar(this);
    monte_carlo_progress->setObjectName(QStringLiteral("monte_carlo_progress"));
    monte_carlo_progress->setRange(0, 1000);
    monte_carlo_progress->setMaximumWidth(220);
    monte_carlo_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    monte_carlo_cancel->setObjectName(QStringLiteral("monte_carlo_cancel"));

    cmc_label = Plain_Label(QString(), this);
    cmc_label->setObjectName(QStringLiteral("cmc_label"));
    cmc_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmc_label->setWordWrap(true);
    monte_carlo_label = Plain_Label(QString(), this);
    monte_carlo_label->setObjectName(QStringLiteral("monte_carlo_label"));
    monte_carlo_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    monte_carlo_label->setWordWrap(true);

    uc_chart = new TUcChartWidget(this);
    contribution_chart = new TContributionChartWidget(this);
    monte_carlo_chart = new TMonteCarloWidget(this);

    // The table takes the room; the charts below it can be made smaller or
    // pushed out of the way altogether, and the Uc lines stay with the table.
    QSplitter* report_splitter = new QSplitter(Qt::Vertical, this);
    report_splitter->setObjectName(QStringLiteral("report_splitter"));
    QWidget* table_pane = new QWidget(report_splitter);
    table_pane->setObjectName(QStringLiteral("report_table_pane"));
    QVBoxLayout* table_layout = new QVBoxLayout(table_pane);
    table_layout->setContentsMargins(0, 0, 0, 0);
    // a budget's statements can run to a dozen lines (U, conformity,
    // correlations, CMC): they scroll below the table rather than squeeze it
    // to a row or two
    report_tree->setMinimumHeight(report_tree->fontMetrics().height() * 7);
    table_layout->addWidget(report_tree, 1);
    QScrollArea* results_area = new QScrollArea(table_pane);
    results_area->setObjectName(QStringLiteral("report_results_area"));
    results_area->setFrameShape(QFrame::NoFrame);
    // The pane follows the width of the area, which makes the word-wrapped labels break their
    // lines there. With the horizontal scroll bar switched off, a pane of fixed width would have
    // its right end cut off.
    results_area->setWidgetResizable(true);
    results_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_area->setMinimumHeight(results_area->fontMetrics().height() * 3);
    QWidget* results_pane = new QWidget(results_area);
    QVBoxLayout* results = new QVBoxLayout(results_pane);
    results->setContentsMargins(0, 0, 0, 0);
    results->addWidget(uc_label);
    QHBoxLayout* expanded_row = new QHBoxLayout();
    // the controls keep to the right of the U line, which takes the rest of
    // the row and wraps when it does not fit
    expanded_row->addWidget(expanded_label, 1);
    QLabel* coverage_label = Plain_Label(QStringLiteral("Coverage probability:"), this);
    coverage_label->setBuddy(coverage_chooser);
    expanded_row->addWidget(coverage_label);
    expanded_row->addWidget(coverage_chooser);
    expanded_row->addWidget(monte_carlo_button);
    expanded_row->addWidget(monte_carlo_progress);
    expanded_row->addWidget(monte_carlo_cancel);
    results->addLayout(expanded_row);
    results->addWidget(Make_Conformity_Panel());
    results->addWidget(correlation_label);
    results->addWidget(cmc_label);
    results->addWidget(monte_carlo_label);
    results->addStretch(1);
    // The pane is handed over with its layout already set; QScrollArea may not show a widget that
    // gets its layout later.
    results_area->setWidget(results_pane);
    table_layout->addWidget(results_area);
    QSplitter* chart_splitter = new QSplitter(Qt::Horizontal, report_splitter);
    chart_splitter->setObjectName(QStringLiteral("chart_splitter"));
    chart_splitter->addWidget(uc_chart);
    chart_splitter->addWidget(contribution_chart);
    chart_splitter->addWidget(monte_carlo_chart);
    chart_splitter->setStretchFactor(0, 3);
    chart_splitter->setStretchFactor(1, 2);
    chart_splitter->setStretchFactor(2, 2);
    report_splitter->addWidget(table_pane);
    report_splitter->addWidget(chart_splitter);
    // From here on the panes are addressed by index, 0 for the table and 1 for the charts, in the
    // order of the two addWidget calls above. Only the table is kept from being collapsed.
    report_splitter->setCollapsible(0, false);
    report_splitter->setStretchFactor(0, 1);
    report_splitter->setStretchFactor(1, 0);
    // the charts keep this height as the page grows; the table takes the rest
    report_splitter->setSizes({400, 200});
    grid->addWidget(report_splitter, 1, 1, 1, 2);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 3, 0, 1, 3);

    grid->addWidget(Plain_Label(QStringLiteral("Output:"), this), 4, 0);
    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addWidget(pdf_button);
    buttons->addWidget(csv_button);
    buttons->addWidget(budget_report_button);
    buttons->addWidget(paper_chooser);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 4, 1, 1, 2);

    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0, 1, 3);
    grid->setRowStretch(1, 1);

    // The chooser starts on its first entry, so there is no group to export yet. TReportUpdate
    // turns the buttons on when a report is filled in.
    Set_Exports_Enabled(false);
    Show_Monte_Carlo_Idle();
    monte_carlo_chart->hide();
    cmc_label->hide();
    monte_carlo_label->hide();

    connect(pdf_button, &QPushButton::clicked, this, &TReportWidget::Generate_PDF);
    // currentIndexChanged also fires for changes made by code, such as the first item added to an
    // empty chooser. Connecting after the choices are in keeps the slot from running while the
    // page is still being built.
    connect(coverage_chooser, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TReportWidget::Coverage_Changed);
    connect(monte_carlo_button, &QPushButton::clicked, this, &TReportWidget::Start_Monte_Carlo);
    connect(monte_carlo_cancel, &QPushButton::clicked, this, &TReportWidget::Cancel_Monte_Carlo);
    connect(csv_button, &QPushButton::clicked, this, &TReportWidget::Generate_CSV);
    connect(budget_report_button, &QPushButton::clicked, this,
            &TReportWidget::Generate_Budget_Report);
    // Index 1 is "US Letter", by the order in which the papers were added; Letter_Paper and
    // Set_Letter_Paper rely on the same order.
    connect(paper_chooser, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { emit Paper_Changed(index == 1); });
    // activated comes only from the user, so moving the index in code requests no report. It also
    // comes when the current entry is picked again, which makes the report anew.
    connect(group_chooser, QOverload<int>::of(&QComboBox::activated), this,
            &TReportWidget::Generate_Report);
    connect(report_tree, &TOptionEditorWidget::SelectionListItemChanged, this,
            &TReportWidget::Identifier_Selection_Changed);
}

TReportWidget::~TReportWidget()
{
    // The runs' threads end before the widgets their notes would reach.
    monte_carlo_run.reset();
    chart_run.reset();
}

// --- group chooser -----------------------------------------------------------

void TReportWidget::Set_Group_Names(const QStringList& names)
{
    // The selection is carried over by name, since positions shift. With groups A, B and C and C
    // selected at index 3, removing A leaves C to be found at index 2. A name that is gone, or was
    // renamed, leaves 0, the entry without a group. The report on show is neither cleared nor
    // requested again here.
    const QString remembered = group_chooser->currentText();
    const bool had_group = group_chooser->currentIndex() > 0;

    int found = 0;
    {
        const QSignalBlocker blocker(group_chooser);
        group_chooser->clear();
        group_chooser->addItem(No_Selection());
        group_chooser->addItems(names);
        for (int i = 0; i < group_chooser->count(); ++i)
        {
            if (group_chooser->itemText(i) == remembered)
            {
                found = i;
                break;
            }
        }
        group_chooser->setCurrentIndex(found);
    }

    // The report still shown belongs to a group that is gone: exporting it now
    // would name the export "<no selection>".
    if (had_group && found == 0)
        Set_Exports_Enabled(false);
}

// Only the chooser and the export buttons change. The table and d_sections stay as they are until
// Clear_Report or the next report replaces them.
void TReportWidget::Reset_Selection()
{
    if (group_chooser->count() == 0)
        return;
    {
        const QSignalBlocker blocker(group_chooser);
        group_chooser->setCurrentIndex(0);
    }
    Set_Exports_Enabled(false);
}

// With no group selected this is the text "<no selection>", not an empty string.
QString TReportWidget::Group_Name() const
{
    return group_chooser->currentText();
}

// Answers from the report on show, by the first identified section of the component. Its sections
// agree after a choice, because Identifier_Selection_Changed writes to each of them. The result is
// empty when the report has no such section.
QString TReportWidget::Selected_Identifier(const QString& component_name) const
{
    for (const TReportSection& section : d_sections)
    {
        if (section.identified && section.component_name == component_name)
            return section.identifier;
    }
    return QString();
}

QHash<QString, QString> TReportWidget::Identifier_Choices() const
{
    QHash<QString, QString> choices;
    for (const TReportSection& section : d_sections)
    {
        // insert would overwrite an entry already there, so the check keeps the first section's
        // identifier, the same one Selected_Identifier returns.
        if (section.identified && !choices.contains(section.component_name))
            choices.insert(section.component_name, section.identifier);
    }
    return choices;
}

// --- report content ----------------------------------------------------------

TReportWidget::TReportUpdate::TReportUpdate(TReportWidget* owner)
    : page(owner), tree_blocker(owner->report_tree)
{
    // This has to come before the sections: Add_Section only ever turns the exports off. With a
    // good, a bad and a good section in turn, the second turns them off and the third leaves them
    // so. Turning them on at the end would undo that.
    page->Set_Exports_Enabled(true);
}

// Runs when the fill's scope closes, so the columns are fitted once to the complete table and
// d_sections already holds the sections whose choosers have to fit.
TReportWidget::TReportUpdate::~TReportUpdate()
{
    TOptionEditorWidget* tree = page->report_tree;
    for (int column = 0; column < report_column_count; ++column)
        tree->resizeColumnToContents(column);
    const int chooser_width = Chooser_Width(*tree, page->d_sections);
    // The column is only widened. Contents 90 pixels wide with a chooser that needs 130 give 130,
    // while contents of 150 stay at 150.
    if (tree->columnWidth(1) < chooser_width)
        tree->setColumnWidth(1, chooser_width);
}

// Empties the page but leaves the group chooser alone. The chosen identifiers go with d_sections,
// so Selected_Identifier and Identifier_Choices answer empty until sections are added again.
void TReportWidget::Clear_Report()
{
    d_sections.clear();
    d_row_names.clear();
    d_correlations.clear();
    report_tree->clear();
    // no line may outlive the report it was worked out for
    uc_label->clear();
    expanded_label->clear();
    correlation_label->clear();
    correlation_label->hide();
    report_shown = false;
    Set_Exports_Enabled(false);
    Stop_Chart();
    uc_chart->Clear();
    contribution_chart->Clear();
    Show_Cmc();
    Clear_Monte_Carlo();
    Clear_Conformity();
}

// Adds one section at the end of the report. An unidentified one gets a single red line, and one
// with rows gets a chooser row followed by a line for each row. An identified section without rows
// adds no line but is still kept in d_sections. Call it while a TReportUpdate is alive, which sets
// the export buttons and fits the columns.
void TReportWidget::Add_Section(const TReportSection& section)
{
    // the chooser row needs at least one choice ("[Default]") to show
    STROVEL_REQUIRE(section.rows.empty() || !section.identifiers.isEmpty());

    QFont bold_font = report_tree->font();
    bold_font.setWeight(75);
    const QBrush red_brush(QColor(255, 0, 0), Qt::SolidPattern);

    // A copy, because list_row is known only once the chooser row is in the tree.
    // Identifier_Selection_Changed later finds the section by that number.
    TReportSection shown = section;
    if (!section.identified)
    {
        // A group item that names nothing is shown, never left out: the
        // budget without it would pass for the whole.
        QTreeWidgetItem* item = new QTreeWidgetItem();
        item->setText(0, section.group_item);
        item->setText(2, QStringLiteral("Not in the budget"));
        item->setText(6, Error_Value());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        const QString tip = Plain_Tooltip(Unidentified_Tooltip(section));
        for (int column = 0; column < report_column_count; ++column)
        {
            item->setForeground(column, red_brush);
            item->setToolTip(column, tip);
        }
        item->setFont(0, bold_font);
        report_tree->addTopLevelItem(item);
        Set_Exports_Enabled(false);
    }
    else if (!section.variable_valid)
    {
        Set_Exports_Enabled(false);
    }
    if (!section.rows.empty())
    {
        // A section that gives a user variable its value is listed beside the
        // contributors; it says so, or the component would look counted twice.
        const QString source = section.is_variable ? Variable_Source_Text(section) : QString();
        shown.list_row = report_tree->AddSelectionListOption(
            section.component_name, section.identifiers, Identifier_Position(section), source,
            QString(), QString(), QString(), QString());
        QTreeWidgetItem* chooser_item = report_tree->topLevelItem(shown.list_row);
        chooser_item->setFont(0, bold_font);
        QFont source_font = report_tree->font();
        source_font.setItalic(true);
        // The variable's name is put in before Plain_Tooltip is applied, so that it goes through
        // it with the rest of the text.
        const QString source_tip =
            section.is_variable
                ? Plain_Tooltip(QStringLiteral("These rows give the user variable %1 its value, "
                                               "for the items that use it; they are not "
                                               "counted in Uc.")
                                    .arg(section.variable_name))
                : QString();
        if (section.is_variable)
        {
            chooser_item->setFont(2, source_font);
            chooser_item->setToolTip(0, source_tip);
            chooser_item->setToolTip(2, source_tip);
        }

        // Equipment past its due date must not pass unnoticed in a budget;
        // the warning is the page's own, the Log page keeps the report only.
        QDate due_date;
        // The lookup may not have been set, so it is tested before it is called. The date is asked
        // for the chosen identifier, so another choice can bring the warning up or take it away
        // when the report is made again.
        if (report_lookup.calibration_due_date &&
            Calibration_Overdue(
                report_lookup.calibration_due_date(section.component_name, section.identifier),
                QDate::currentDate(), &due_date))
        {
            const QString tip = Plain_Tooltip(Overdue_Text(due_date));
            chooser_item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            // On a variable's section this replaces the tip set on column 0 above; column 2 still
            // explains where the rows belong.
            chooser_item->setToolTip(0, tip);
            chooser_item->setToolTip(1, tip);
        }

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
            if (section.is_variable)
            {
                for (int column = 0; column < report_column_count; ++column)
                {
                    item->setFont(column, source_font);
                    item->setToolTip(column, source_tip);
                }
            }
            report_tree->addTopLevelItem(item);

            // One invalid row holds back the exports of the whole report, not just of its section,
            // and the full line turns red so that the cause can be found.
            if (!row.valid)
            {
                Set_Exports_Enabled(false);
                for (int column = 0; column < report_column_count; ++column)
                    item->setForeground(column, red_brush);
            }
        }
    }
    // Kept even when it added no line, since the Uc line and the identifier lookups work from
    // d_sections and not from the table.
    d_sections.push_back(shown);
}

// Works from d_sections, d_row_names and d_correlations as they stand, so these must be in place
// before the call. It does not add or change table rows itself.
void TReportWidget::Show_Uc(double length)
{
    report_shown = true;
    report_length = length;
    Show_Extras(length);
    uc_label->setText(Uc_Line_Text(d_sections, length, d_correlations));
    // Without correlations the label is hidden as well as emptied, so that it takes no room among
    // the result lines.
    if (d_correlations.empty())
    {
        correlation_label->clear();
        correlation_label->hide();
    }
    else
    {
        correlation_label->setText(Correlations_Used_Text(d_row_names, d_correlations) +
                                   QLatin1Char('\n') + Correlated_Shares_Note());
        correlation_label->show();
    }
    Show_Monte_Carlo_Idle();
}

// Replaces whatever report is on show. The inner scope ends the TReportUpdate, and with it the
// fitting of the columns, before the result lines are written. Row names and correlations are
// stored after Clear_Report, which would empty them, and before Show_Uc, which reads them.
void TReportWidget::Show_Report(const TReportResult& result)
{
    Clear_Report();
    {
        const TReportUpdate update(this);
        for (const TReportSection& section : result.sections)
            Add_Section(section);
    }
    d_row_names = result.row_names;
    d_correlations = result.correlations;
    Show_Uc(result.length);
}

QString TReportWidget::Uc_Text() const
{
    return uc_label->text();
}

QString TReportWidget::Expanded_Text() const
{
    return expanded_label->text();
}

// Takes effect with the next sections added; lines already in the table keep the warning they have
// or lack.
void TReportWidget::Set_Report_Lookup(const TReportLookup& lookup)
{
    report_lookup = lookup;
}

// --- slots -------------------------------------------------------------------

void TReportWidget::Refresh()
{
    Generate_Report();
}

// Only asks for a report: the signal's receiver is the one to fill the page. Without a group there
// is nothing to ask for, so an old report is cleared instead.
void TReportWidget::Generate_Report()
{
    if (group_chooser->currentIndex() > 0)
        emit Create_Report(group_chooser->currentText());
    else
        Clear_Report();
}

void TReportWidget::Generate_PDF()
{
    Request_Export(EXPORT_PDF);
}

void TReportWidget::Generate_CSV()
{
    Request_Export(EXPORT_CSV);
}

// Has a signal of its own and leaves export_kind untouched, unlike the two exports that go through
// Request_Export.
void TReportWidget::Generate_Budget_Report()
{
    if (group_chooser->currentIndex() > 0)
        emit Create_Budget_Report(group_chooser->currentText());
}

bool TReportWidget::Letter_Paper() const
{
    return paper_chooser->currentIndex() == 1;
}

// Paper_Changed stands for a choice made by the user, so a value set from outside is not sent back
// as one.
void TReportWidget::Set_Letter_Paper(bool letter)
{
    const QSignalBlocker blocker(paper_chooser);
    paper_chooser->setCurrentIndex(letter ? 1 : 0);
}

void TReportWidget::Request_Export(TExportKind kind)
{
    // there is no group to export while the chooser shows "<no selection>"
    if (group_chooser->currentIndex() <= 0)
        return;
    // The signal carries only the group's name, so the kind must be stored before the emit; a
    // directly connected receiver runs inside it.
    export_kind = kind;
    emit Create_Export_Report(group_chooser->currentText());
}

void TReportWidget::Identifier_Selection_Changed(int row, QString text)
{
    // The choice is the component's: every section of it takes it. The
    // receivers of Create_Report clear and refill the sections, so no
    // reference into them may be held across the emit below.
    QString component_name;
    bool found = false;
    for (const TReportSection& section : d_sections)
    {
        if (section.list_row == row)
        {
            component_name = section.component_name;
            found = true;
            break;
        }
    }
    if (found)
    {
        // A component can have several chooser rows, for example one as a contributor and one as
        // the source of a variable. A change in either is written to both. Otherwise a change in
        // the second would be lost, since Selected_Identifier stops at the first.
        for (TReportSection& section : d_sections)
        {
            if (section.identified && section.component_name == component_name)
                section.identifier = text;
        }
    }
    // Comes after the choice is stored, so that a receiver asking for Identifier_Choices during
    // the emit gets the new one.
    Generate_Report();
}

// The three outputs are allowed or refused together; the paper chooser stays usable either way.
void TReportWidget::Set_Exports_Enabled(bool enabled)
{
    pdf_button->setEnabled(enabled);
    csv_button->setEnabled(enabled);
    budget_report_button->setEnabled(enabled);
}
