// How the report page shares its room: the table takes it, the charts sit
// below in a splitter; what does not fit is shown whole where it is cut.

#include "chartpainter.h"
#include "contributionchartwidget.h"
#include "optioneditor.h"
#include "reportwidget.h"
#include "ucchartwidget.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QSplitter>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace
{
// Builds a section of three rows that differ only in their name. The first of the identifiers
// becomes the chosen one, so the list must hold at least one entry: first() on an empty list is
// not allowed.
TReportSection Section(const QString& component, const QStringList& identifiers)
{
    TReportSection section;
    section.component_name = component;
    section.identifier = identifiers.first();
    section.identifiers = identifiers;
    for (int index = 0; index < 3; ++index)
    {
        TReportRow row;
        row.name = QStringLiteral("Item %1").arg(index);
        row.expression_type_text = QStringLiteral("Constant");
        row.expression = QStringLiteral("0.001");
        row.sensitivity_text = QStringLiteral("1.000000");
        row.distribution_text = QStringLiteral("Normal");
        row.value_text = QStringLiteral("0.001000");
        row.value = 0.001;
        section.rows.push_back(row);
    }
    return section;
}

TContribution Contribution(const QString& component, const QString& item, double share)
{
    TContribution contribution;
    contribution.component_name = component;
    contribution.item_name = item;
    contribution.share = share;
    return contribution;
}
} // namespace

// Qt Test runs each private slot as a test of its own, with init() before it and cleanup() after
// it, so a splitter moved or a page resized by one test never reaches the next. Fill(), Splitter()
// and Tree() are plain private methods because as slots without arguments they would be run as
// tests too.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableTakesTheRoom();
    void chartsCanBePushedAway();
    void chooserEditorShowsItsLongestChoice();
    void cutShareLabelsShowWholeInATooltip();

private:
    void Fill(const std::vector<TReportSection>& sections);
    // Looks the splitter up by object name on each call. The result is null when the page has no
    // child of that name and type, so renaming the object in the page breaks the tests here.
    QSplitter* Splitter() const
    {
        return page->findChild<QSplitter*>(QStringLiteral("report_splitter"));
    }
    TOptionEditorWidget* Tree() const
    {
        return page->findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
    }

    std::unique_ptr<TReportWidget> page;
};

// The page is shown and exposed before a test starts, because the heights compared later are
// settled only once the layout has run for a visible window. The height of 700 is the base for the
// growth measured in tableTakesTheRoom().
void TestReportLayout::init()
{
    page = std::make_unique<TReportWidget>();
    page->resize(1000, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TestReportLayout::cleanup()
{
    page.reset();
}

// Replaces what the page shows: the old report is cleared, then the sections are added while a
// TReportUpdate lives. The inner block ends that object before Show_Uc() is called, so moving the
// call into the block would change the order.
void TestReportLayout::Fill(const std::vector<TReportSection>& sections)
{
    page->Clear_Report();
    {
        const TReportWidget::TReportUpdate update(page.get());
        for (const TReportSection& section : sections)
            page->Add_Section(section);
    }
    page->Show_Uc(50.0);
}

void TestReportLayout::tableTakesTheRoom()
{
    QSplitter* splitter = Splitter();
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->count(), 2);
    // Tests for an ancestor rather than for the widget itself, so the tree may sit inside a
    // container in the upper pane. The lower pane, in contrast, has to be the chart splitter
    // itself.
    QVERIFY(splitter->widget(0)->isAncestorOf(Tree()));
    QSplitter* charts = splitter->findChild<QSplitter*>(QStringLiteral("chart_splitter"));
    QVERIFY(charts);
    QCOMPARE(splitter->widget(1), charts);
    QVERIFY(charts->isAncestorOf(page->findChild<TUcChartWidget*>()));
    QVERIFY(charts->isAncestorOf(page->findChild<TContributionChartWidget*>()));

    // the table is the larger part, and a taller page goes to it, not to the charts
    QVERIFY(Tree()->height() > charts->height());
    // Both heights are taken before the resize, since they are what the new layout is measured
    // against.
    const int chart_height = charts->height();
    const int tree_height = Tree()->height();
    page->resize(1000, 900);
    // Lets pending layout work run before the heights are read again.
    QCoreApplication::processEvents();
    QCOMPARE(charts->height(), chart_height);
    // The page grows from 700 to 900, and all 200 pixels must arrive at the tree. The test also
    // fails if some other part of the page takes a share of them.
    QCOMPARE(Tree()->height(), tree_height + 200);
}

void TestReportLayout::chartsCanBePushedAway()
{
    QSplitter* splitter = Splitter();
    // The table pane can't be dragged shut, while the chart pane can. The second property is what
    // lets the size of 0 set below stand instead of being raised to the minimum height of the
    // charts.
    QVERIFY(!splitter->isCollapsible(0));
    QVERIFY(splitter->isCollapsible(1));
    const int tree_height = Tree()->height();
    splitter->setSizes({splitter->height(), 0});
    QCoreApplication::processEvents();
    QCOMPARE(splitter->sizes().at(1), 0);
    QVERIFY(Tree()->height() > tree_height);
    // and brought back
    splitter->setSizes({400, 200});
    // Only a size above zero is asked for: QSplitter spreads the available height over the panes
    // in the ratio of the given numbers, so 400 and 200 need not come back as such.
    QVERIFY(splitter->sizes().at(1) > 0);
}

void TestReportLayout::chooserEditorShowsItsLongestChoice()
{
    const QString long_identifier = QStringLiteral("CMM-PRISMO-7-SERIAL-000123456789");
    // The long identifier is offered but not chosen, as Section() picks "[Default]". A column
    // sized only for the text on show would therefore be too narrow and fail the width check.
    Fill({Section(QStringLiteral("CMM"), {QStringLiteral("[Default]"), long_identifier}),
          Section(QStringLiteral("Gauge"), {QStringLiteral("[Default]")})});

    TOptionEditorWidget* tree = Tree();
    const QFontMetrics metrics(tree->font());
    QVERIFY(tree->columnWidth(1) > metrics.horizontalAdvance(long_identifier));

    // Row 0 is the header of the first section and column 1 holds its identifier. The editor is
    // created as a child of the viewport, which is why it is searched for there.
    tree->editItem(tree->topLevelItem(0), 1);
    QComboBox* editor = tree->viewport()->findChild<QComboBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->count(), 2);
    // as wide as the combo box wants to be for its longest text
    QVERIFY2(
        editor->width() >= editor->sizeHint().width(),
        qPrintable(QStringLiteral("%1 < %2").arg(editor->width()).arg(editor->sizeHint().width())));
}

void TestReportLayout::cutShareLabelsShowWholeInATooltip()
{
    // The chart is tested alone, without the page, so its width is fixed at 300 pixels: narrow
    // enough to cut the long label and wide enough for "CMM - Scale".
    TContributionChartWidget chart;
    chart.resize(300, 220);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    TContributionData data;
    data.length = 50.0;
    const QString long_component =
        QStringLiteral("Reference gauge block set, grade K, calibrated at the national institute");
    data.contributions = {Contribution(long_component, QStringLiteral("Calibration"), 0.7),
                          Contribution(QStringLiteral("CMM"), QStringLiteral("Scale"), 0.3)};
    chart.Set_Data(data);

    // Works out the bars from the same rectangle, data and font that the widget has, which gives
    // the test the label and line positions to point at. A resize after this line would make them
    // stale.
    const std::vector<TContributionBar> bars =
        Contribution_Chart_Bars(QRectF(chart.rect()), data, chart.font(), &chart);
    QCOMPARE(bars.size(), std::size_t(2));
    const QString whole = long_component + QStringLiteral(" - Calibration");
    QCOMPARE(bars[0].label, whole);
    QVERIFY(bars[0].shown_label != whole); // cut short on the chart
    QCOMPARE(bars[1].shown_label, QStringLiteral("CMM - Scale"));

    const QPoint on_label = bars[0].label_rect.center().toPoint();
    QCOMPARE(chart.Tooltip_At(on_label), whole + QStringLiteral(": ") + Share_Text(0.7));
    // The second label is not cut, yet its line still answers with the full text and share.
    QCOMPARE(chart.Tooltip_At(bars[1].line_rect.center().toPoint()),
             QStringLiteral("CMM - Scale: ") + Share_Text(0.3));
    // above the bars, in the title
    QVERIFY(chart.Tooltip_At(QPoint(5, 5)).isEmpty());

    // the widget answers the tooltip event with that text
    QHelpEvent help(QEvent::ToolTip, on_label, chart.mapToGlobal(on_label));
    // sendEvent() delivers at once and returns whether the event was handled. The help event
    // carries the local point for finding the bar and the global one for placing the tip.
    QVERIFY(QCoreApplication::sendEvent(&chart, &help));
    QTRY_COMPARE(QToolTip::text(), whole + QStringLiteral(": ") + Share_Text(0.7));
}

QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
