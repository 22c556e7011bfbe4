// The report page beyond its table: the expanded uncertainty for the chosen
// coverage probability, the shares of Uc^2, the chart of Uc and U over the
// range with the CMC statements from it, and the Monte Carlo check.

#include "reportwidget.h"

#include "chartpainter.h"
#include "contributionchartwidget.h"
#include "coverage.h"
#include "montecarlowidget.h"
#include "optioneditor.h"
#include "ucchartwidget.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace
{
const int value_column = 6;
} // namespace

// --- expanded uncertainty ----------------------------------------------------------
QString TReportWidget::Cmc_Text() const
{
    return cmc_label->text();
}

double TReportWidget::Coverage_Probability() const
{
    const QVariant probability = coverage_chooser->currentData();
    return probability.isValid() ? probability.toDouble() : Default_Coverage_Probability;
}

bool TReportWidget::Set_Coverage_Probability(double probability)
{
    for (int i = 0; i < coverage_chooser->count(); ++i)
    {
        if (std::fabs(coverage_chooser->itemData(i).toDouble() - probability) < 1.0e-12)
        {
            coverage_chooser->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TReportWidget::Coverage_Changed(int)
{
    // What depends on p is worked out again from what is shown; a check of
    // the old probability's U says nothing about the new one.
    Clear_Monte_Carlo();
    if (report_shown)
        Show_Expanded();
    if (!uc_chart->Data().Is_Empty())
        Show_Chart(uc_chart->Data());
    Show_Monte_Carlo_Idle();
}

void TReportWidget::Show_Expanded()
{
    expanded_label->setText(Expanded_Uncertainty_Text(
        d_sections, Row_Degrees_Of_Freedom, Coverage_Probability(), report_length,
        Sections_Are_Temperature(d_sections), d_correlations));
    Show_Conformity();
}

void TReportWidget::Show_Extras(double length)
{
    report_length = length;
    Show_Expanded();

    const TContributionData shares = Calculate_Contributions(d_sections, length, d_correlations);
    // Tooltips are read from the model when asked for, so the view need not
    // hear of each one: on a large report that costs more than the report.
    QAbstractItemModel* model = report_tree->model();
    {
        const QSignalBlocker blocker(model);
        for (const TContribution& contribution : shares.contributions)
        {
            const TReportSection& section =
                d_sections[static_cast<std::size_t>(contribution.section_index)];
            QTreeWidgetItem* item =
                report_tree->topLevelItem(section.list_row + 1 + contribution.row_index);
            if (item)
                item->setToolTip(
                    value_column,
                    QStringLiteral("Share of Uc²: %1").arg(Share_Text(contribution.share)));
        }
    }
    contribution_chart->Set_Data(shares);
}

// --- chart ---------------------------------------------------------------------

void TReportWidget::Start_Chart(std::unique_ptr<TUcChartJob> job)
{
    Stop_Chart();
    if (!job)
    {
        uc_chart->Clear();
        return;
    }

    double uc = 0.0;
    if (!Combined_Uncertainty(d_sections, d_correlations, &uc))
    {
        // The export would count such an item as 0.0: a curve would look sound.
        TUcChartData refused;
        refused.range = job->Data().range;
        refused.temperature = job->Data().temperature;
        refused.message =
            QStringLiteral("No chart: an item of the report cannot be evaluated (ERR).");
        Show_Chart(refused);
        return;
    }

    Show_Chart(job->Data());
    if (job->Finished())
        return;
    // Called on the chart's thread: the page hears of it in its own. The run
    // is a member, so its thread has ended before the page is destroyed, and
    // a note still queued then is dropped with the page.
    chart_run = std::make_unique<TUcChartRun>(std::move(job),
                                              [this]()
                                              {
                                                  QMetaObject::invokeMethod(
                                                      this, [this]() { Chart_Progressed(); },
                                                      Qt::QueuedConnection);
                                              });
}

void TReportWidget::Chart_Progressed()
{
    // A note from a run that was replaced meanwhile shows the present one.
    if (!chart_run)
        return;
    Show_Chart(chart_run->Latest());
    if (chart_run->Finished())
        chart_run.reset();
}

void TReportWidget::Complete_Chart()
{
    if (!chart_run)
        return;
    chart_run->Wait();
    Show_Chart(chart_run->Latest());
    chart_run.reset();
}

void TReportWidget::Stop_Chart()
{
    chart_run.reset();
}

void TReportWidget::Show_Chart(const TUcChartData& chart)
{
    TUcChartData shown = chart;
    shown.probability = Coverage_Probability();
    const TConformityChoice conformity = Conformity_Choice();
    shown.has_tolerance = conformity.has_tolerance;
    shown.tolerance = conformity.tolerance;
    shown.decision_rule = conformity.rule;
    uc_chart->Set_Data(shown);
    Show_Cmc();
    Show_Conformity();
}

void TReportWidget::Show_Cmc()
{
    // Stated once U is known at every length; a chart that is refused says
    // why on its own.
    const TUcChartData& chart = uc_chart->Data();
    const bool stated = chart.complete && chart.message.isEmpty();
    cmc_label->setText(stated ? Chart_Cmc_Lines(chart).join(QLatin1Char('\n')) : QString());
    cmc_label->setVisible(stated);
}

// --- Monte Carlo check -------------------------------------------------------------

void TReportWidget::Set_Monte_Carlo_Options(std::uint64_t draws, std::uint64_t seed)
{
    monte_carlo_draws = draws;
    monte_carlo_seed = seed;
}

void TReportWidget::Start_Monte_Carlo()
{
    if (!report_shown || monte_carlo_run)
        return;
    TMonteCarloInput input = Report_Monte_Carlo_Input(
        d_sections, Coverage_Probability(), Sections_Are_Temperature(d_sections), d_correlations);
    input.draws = monte_carlo_draws;
    input.seed = monte_carlo_seed;
    // The last result stays on show until this one is complete: cancelled,
    // the page is as it was.
    monte_carlo_run = std::make_unique<TMonteCarloRun>(
        std::move(input),
        [this]()
        {
            QMetaObject::invokeMethod(
                this, [this]() { Monte_Carlo_Progressed(); }, Qt::QueuedConnection);
        });
    monte_carlo_button->setEnabled(false);
    monte_carlo_progress->setValue(0);
    monte_carlo_progress->show();
    monte_carlo_cancel->show();
}

void TReportWidget::Monte_Carlo_Progressed()
{
    // a note of a run that was stopped meanwhile
    if (!monte_carlo_run)
        return;
    const std::uint64_t planned = monte_carlo_run->Draws_Planned();
    const std::uint64_t done = monte_carlo_run->Draws_Done();
    if (planned > 0)
        monte_carlo_progress->setValue(static_cast<int>(
            std::min<std::uint64_t>(1000, done * 1000 / std::max<std::uint64_t>(planned, 1))));
    if (monte_carlo_run->Finished())
        Finish_Monte_Carlo();
}

void TReportWidget::Complete_Monte_Carlo()
{
    if (!monte_carlo_run)
        return;
    monte_carlo_run->Wait();
    Finish_Monte_Carlo();
}

void TReportWidget::Finish_Monte_Carlo()
{
    const TMonteCarloResult result = monte_carlo_run->Result();
    monte_carlo_run.reset();
    if (result.status != MONTE_CARLO_CANCELLED)
    {
        monte_carlo_label->setText(::Monte_Carlo_Text(result));
        monte_carlo_label->show();
        monte_carlo_chart->Set_Result(result, report_length);
        monte_carlo_chart->setVisible(monte_carlo_chart->Has_Result());
    }
    Show_Monte_Carlo_Idle();
}

void TReportWidget::Cancel_Monte_Carlo()
{
    Stop_Monte_Carlo();
    Show_Monte_Carlo_Idle();
}

void TReportWidget::Stop_Monte_Carlo()
{
    if (!monte_carlo_run)
        return;
    monte_carlo_run->Cancel();
    monte_carlo_run.reset();
}

void TReportWidget::Clear_Monte_Carlo()
{
    Stop_Monte_Carlo();
    monte_carlo_label->clear();
    monte_carlo_label->hide();
    monte_carlo_chart->Clear();
    monte_carlo_chart->hide();
    Show_Monte_Carlo_Idle();
}

void TReportWidget::Show_Monte_Carlo_Idle()
{
    if (monte_carlo_run)
        return;
    monte_carlo_progress->hide();
    monte_carlo_cancel->hide();
    // a report without a U to check (an ERR row) has nothing to draw
    bool checkable = false;
    if (report_shown)
    {
        std::vector<TCoverageRow> rows;
        checkable = Coverage_Rows(d_sections, Row_Degrees_Of_Freedom, &rows) && !rows.empty();
    }
    monte_carlo_button->setEnabled(checkable);
}

const TMonteCarloResult& TReportWidget::Monte_Carlo_Result() const
{
    return monte_carlo_chart->Result();
}

QString TReportWidget::Monte_Carlo_Line() const
{
    return monte_carlo_label->text();
}

const TUcChartData& TReportWidget::Chart_Data() const
{
    return uc_chart->Data();
}

const TContributionData& TReportWidget::Contribution_Data() const
{
    return contribution_chart->Data();
}
