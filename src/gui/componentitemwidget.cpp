/*
 * Shows and edits one contributor of a component: type, distribution, sensitivity, expression,
 * degrees of freedom or reliability, and Type A readings. The owner fills the page through the
 * setters, and a user's finished edit goes out as Component_Item_Changed, which carries no data,
 * so the listener reads the getters. Expression, sensitivity and the choices live in the widgets
 * themselves, while degrees of freedom, reliability and readings are members that change once the
 * typed text has been accepted. The flag `filling` is raised while code moves combo boxes and
 * radios, whose signals would otherwise be reported as edits.
 */
#include "componentitemwidget.h"

#include "coverage.h"
#include "pagewidgets.h"
#include "readings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Each radio pair lives in its own container so that it is exclusive by itself.
QWidget* Radio_Pair(QRadioButton* first, QRadioButton* second, QWidget* parent)
{
    QWidget* container = new QWidget(parent);
    QVBoxLayout* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    first->setParent(container);
    second->setParent(container);
    layout->addWidget(first);
    layout->addWidget(second);
    return container;
}

QRadioButton* Radio(const QString& text, const char* object_name)
{
    // Made without a parent. Radio_Pair puts it into its container, which from then on owns it.
    QRadioButton* radio = new QRadioButton(text);
    radio->setObjectName(QLatin1String(object_name));
    return radio;
}

void Uncheck(QRadioButton* radio)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so the exclusiveness is
    // lifted for the one call. Unchecking still emits toggled, so callers that don't mean an edit
    // must have `filling` set.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

// A note under a field that takes the same room whether it shows a text or
// none, so that its coming and going never moves the fields below it under
// the pointer. What does not fit its lines ends in "…"; the tool tip holds
// the whole text.
class TNoteLabel : public QLabel
{
public:
    // The text is plain so that a message quoting an expression with "<" in it is not read as
    // markup. The Ignored width keeps a long message from widening the page, and retaining the
    // size while hidden is what makes hide() leave the fields below in place.
    TNoteLabel(int lines, QWidget* parent) : QLabel(parent), line_count(lines)
    {
        setTextFormat(Qt::PlainText);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // Depends on the line count and the font, not on the text: two lines at a spacing of 16
        // with no margin give a height of 32, whether the note is empty or far too long.
        return QSize(0, line_count * fontMetrics().lineSpacing() + 2 * margin());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        if (text().isEmpty() || area.width() <= 0)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QFontMetrics metrics(font());
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, static_cast<qreal>(lines.size()) * metrics.lineSpacing()));
            lines.push_back(line);
        }
        layout.endLayout();
        for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < line_count; ++i)
        {
            const bool cut = static_cast<int>(i) == line_count - 1 && i + 1 < lines.size();
            if (!cut)
            {
                lines[i].draw(&painter, area.topLeft());
                continue;
            }
            // Takes everything from the start of this line to the end of the text, not just this
            // line's own words. The words would fit the width by themselves, and elidedText would
            // then add no "…".
            const QString rest = text().mid(lines[i].textStart());
            // drawText places the baseline, whereas the layout's y is the top of the line, so the
            // ascent is added to bring the cut line level with the ones drawn by QTextLine.
            painter.drawText(QPointF(area.left(), area.top() + lines[i].y() + metrics.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, area.width()));
        }
    }

private:
    int line_count;
};

// Across, the page keeps the width its fields need (and room for the bar);
// only up and down does it scroll.
class TFieldScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize minimumSizeHint() const override
    {
        // The scroll bar's width is counted whether or not the bar is showing, so that its
        // appearance does not squeeze the fields. Until setWidget has been called there is no
        // inner widget and its share is 0. The height stays the base class's, which lets the
        // window be made low.
        const QWidget* inner = widget();
        const int width = (inner ? inner->minimumSizeHint().width() : 0) +
                          verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
        return QSize(width, QScrollArea::minimumSizeHint().height());
    }
};

// Marks a fault or a refusal. The note on degrees of freedom puts it on and takes it off, because
// the same label also shows a derived value in the normal colour.
const char* const note_colour = "color: rgb(200, 0, 0);";

QString Infinite_Placeholder()
{
    return QStringLiteral("infinite");
}
} // namespace

// Builds the fields, sets the starting radios, and connects the signals last, so that nothing done
// while building is reported as an edit. The degrees of freedom start as infinite, which an empty
// field with its placeholder also stands for.
TComponentItemWidget::TComponentItemWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), degrees_of_freedom(Infinite_Degrees_Of_Freedom)
{
    setMinimumWidth(300);
    // The fields scroll up and down where the window is not tall enough for
    // them, rather than making the window taller than the screen.
    QVBoxLayout* page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(0, 0, 0, 0);
    TFieldScrollArea* scroll_area = new TFieldScrollArea(this);
    scroll_area->setObjectName(QStringLiteral("item_scroll_area"));
    scroll_area->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width instead of keeping its own. With the
    // horizontal bar switched off, it is the minimum width from TFieldScrollArea that keeps the
    // fields from being cut off at the side.
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* fields = new QWidget(scroll_area);
    fields->setObjectName(QStringLiteral("item_fields"));
    // as wide as the page, however narrow the window makes it
    fields->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Captions stand in column 0 and fields span columns 1 to 3. The row number, not the order of
    // the calls, decides where a widget stands: the readings in rows 15 and 16 are added before
    // the options in rows 10 to 14 and still lie below them.
    QGridLayout* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);

    heading_label = Section_Label(QString(), fields);
    heading_label->setObjectName(QStringLiteral("heading_label"));
    grid->addWidget(heading_label, 0, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("UC Type:"), fields), 1, 0);
    uncertainty_type_box = new QComboBox(fields);
    uncertainty_type_box->setObjectName(QStringLiteral("uncertainty_type_box"));
    grid->addWidget(uncertainty_type_box, 1, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Distribution:"), fields), 2, 0);
    distribution_box = new QComboBox(fields);
    distribution_box->setObjectName(QStringLiteral("distribution_box"));
    grid->addWidget(distribution_box, 2, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Sensitivity:"), fields), 3, 0);
    sensitivity_field = new QLineEdit(fields);
    sensitivity_field->setObjectName(QStringLiteral("sensitivity_field"));
    grid->addWidget(sensitivity_field, 3, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Expression:"), fields), 4, 0);
    expression_field = new QLineEdit(fields);
    expression_field->setObjectName(QStringLiteral("expression_field"));
    grid->addWidget(expression_field, 4, 1, 1, 3);

    grid->addWidget(new QLabel(fields), 5, 0);
    unit_label = new QLabel(QStringLiteral("Uc = f(exp) mm"), fields);
    unit_label->setObjectName(QStringLiteral("unit_label"));
    // empty while no item is shown, and as tall as when it names the unit
    unit_label->setMinimumHeight(unit_label->sizeHint().height());
    grid->addWidget(unit_label, 5, 1, 1, 3);

    expression_note = new TNoteLabel(2, fields);
    expression_note->setObjectName(QStringLiteral("expression_note"));
    expression_note->setStyleSheet(QLatin1String(note_colour));
    // Hidden, the note still takes up its two lines, so row 6 does not collapse.
    expression_note->hide();
    grid->addWidget(expression_note, 6, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Degrees of freedom:"), fields), 7, 0);
    degrees_of_freedom_field = new QLineEdit(fields);
    degrees_of_freedom_field->setObjectName(QStringLiteral("degrees_of_freedom_field"));
    degrees_of_freedom_field->setPlaceholderText(Infinite_Placeholder());
    degrees_of_freedom_field->setToolTip(
        QStringLiteral("Degrees of freedom of the item's standard uncertainty, for example n - 1 "
                       "for a Type A mean of n readings. Empty: infinite, as for a Type B "
                       "contributor from known limits."));
    grid->addWidget(degrees_of_freedom_field, 7, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Reliability (%):"), fields), 8, 0);
    reliability_field = new QLineEdit(fields);
    reliability_field->setObjectName(QStringLiteral("reliability_field"));
    reliability_field->setToolTip(
        QStringLiteral("For a Type B contributor instead of the degrees of freedom: the relative "
                       "uncertainty of its standard uncertainty in per cent, which gives "
                       "nu = 1/2 (R/100)^-2 (25 % gives 8)."));
    grid->addWidget(reliability_field, 8, 1, 1, 3);

    // the longest refusal takes three lines at the page's narrowest
    degrees_of_freedom_note = new TNoteLabel(3, fields);
    degrees_of_freedom_note->setObjectName(QStringLiteral("degrees_of_freedom_note"));
    degrees_of_freedom_note->hide();
    grid->addWidget(degrees_of_freedom_note, 9, 0, 1, 4);

    readings_box = new QWidget(fields);
    readings_box->setObjectName(QStringLiteral("readings_box"));
    QGridLayout* readings_grid = new QGridLayout(readings_box);
    readings_grid->setContentsMargins(0, 0, 0, 0);
    readings_unit_label = new QLabel(readings_box);
    readings_unit_label->setObjectName(QStringLiteral("readings_unit_label"));
    readings_unit_label->setWordWrap(true);
    readings_grid->addWidget(readings_unit_label, 0, 0, 1, 4);
    readings_field = new QPlainTextEdit(readings_box);
    readings_field->setObjectName(QStringLiteral("readings_field"));
    // Tab moves on to the next field, as in the single-line fields, and does not enter a tab
    // character among the readings.
    readings_field->setTabChangesFocus(true);
    readings_field->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for six readings, the frame and a little padding: with a line spacing of 16 and a frame
    // of 1 this is 96 + 2 + 8 = 106. Longer lists scroll inside the field.
    readings_field->setFixedHeight(6 * readings_field->fontMetrics().lineSpacing() +
                                   2 * readings_field->frameWidth() + 8);
    readings_field->setToolTip(
        QStringLiteral("The readings of a Type A contributor, one per line, as copied from a "
                       "column of a spreadsheet, with a decimal point."));
    readings_grid->addWidget(readings_field, 1, 0, 1, 4);
    readings_grid->addWidget(new QLabel(QStringLiteral("Pooled s:"), readings_box), 2, 0);
    pooled_deviation_field = new QLineEdit(readings_box);
    pooled_deviation_field->setObjectName(QStringLiteral("pooled_deviation_field"));
    pooled_deviation_field->setToolTip(
        QStringLiteral("A pooled standard deviation s_p from earlier data, in the unit of the "
                       "readings; the item is then s_p/sqrt(n) with the pooled degrees of "
                       "freedom. Empty: the readings' own s, with n - 1."));
    readings_grid->addWidget(pooled_deviation_field, 2, 1);
    readings_grid->addWidget(new QLabel(QStringLiteral("Pooled ν:"), readings_box), 2, 2);
    pooled_degrees_of_freedom_field = new QLineEdit(readings_box);
    pooled_degrees_of_freedom_field->setObjectName(
        QStringLiteral("pooled_degrees_of_freedom_field"));
    pooled_degrees_of_freedom_field->setToolTip(
        QStringLiteral("The degrees of freedom of the pooled standard deviation."));
    readings_grid->addWidget(pooled_degrees_of_freedom_field, 2, 3);
    readings_apply_button = new QPushButton(QStringLiteral("Apply Readings"), readings_box);
    readings_apply_button->setObjectName(QStringLiteral("readings_apply_button"));
    readings_grid->addWidget(readings_apply_button, 3, 0, 1, 2);
    readings_clear_button = new QPushButton(QStringLiteral("Clear Readings"), readings_box);
    readings_clear_button->setObjectName(QStringLiteral("readings_clear_button"));
    readings_grid->addWidget(readings_clear_button, 3, 2, 1, 2);
    readings_summary = new QLabel(readings_box);
    readings_summary->setObjectName(QStringLiteral("readings_summary"));
    readings_summary->setTextFormat(Qt::PlainText);
    readings_summary->setWordWrap(true);
    readings_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readings_grid->addWidget(readings_summary, 4, 0, 1, 4);
    readings_note = new TNoteLabel(3, readings_box);
    readings_note->setObjectName(QStringLiteral("readings_note"));
    readings_note->setStyleSheet(QLatin1String(note_colour));
    readings_note->hide();
    readings_grid->addWidget(readings_note, 5, 0, 1, 4);
    // below the options, so that the fields above keep their places
    grid->addWidget(Section_Label(QStringLiteral("Readings:"), fields), 15, 0, 1, 4);
    grid->addWidget(readings_box, 16, 0, 1, 4);

    QFrame* line = new QFrame(fields);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 10, 0, 1, 4);

    grid->addWidget(Section_Label(QStringLiteral("Options:"), fields), 11, 0, 1, 4);

    use_default_check = new QCheckBox(QStringLiteral("Use Default Expression"), fields);
    use_default_check->setObjectName(QStringLiteral("use_default_check"));
    grid->addWidget(use_default_check, 12, 0, 1, 4);

    independent_radio =
        Radio(QStringLiteral("Expression result is independent of length"), "independent_radio");
    dependent_radio =
        Radio(QStringLiteral("Expression result is length dependent"), "dependent_radio");
    grid->addWidget(Radio_Pair(independent_radio, dependent_radio, fields), 13, 0, 1, 4);

    linear_radio = Radio(QStringLiteral("Expression describes a linear dimension"), "linear_radio");
    temperature_radio =
        Radio(QStringLiteral("Expression describes temperature"), "temperature_radio");
    grid->addWidget(Radio_Pair(linear_radio, temperature_radio, fields), 14, 0, 1, 4);

    // Takes up the spare height when the window is tall, so that the rows above stay together at
    // the top.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 17, 0, 1,
                  4);
    scroll_area->setWidget(fields);
    // the page looks as it would without the scroll area: the tab's own background
    fields->setAutoFillBackground(false);
    scroll_area->viewport()->setAutoFillBackground(false);
    page_layout->addWidget(scroll_area);

    // Checked before the connections are made, so Item_Modified does not run for them and the unit
    // label keeps the text it was built with.
    linear_radio->setChecked(true);
    independent_radio->setChecked(true);

    // Two slots hang on this signal, and Qt calls them in the order of connection: the expression
    // field is enabled or disabled first, then the change is reported, so a listener finds the
    // field already in its new state.
    connect(use_default_check, &QCheckBox::toggled, this,
            &TComponentItemWidget::Use_Default_Toggled);
    connect(use_default_check, &QCheckBox::toggled, this,
            &TComponentItemWidget::Expression_Changed);
    // One radio of each pair is enough. They are exclusive, so choosing the partner toggles this
    // one as well, and connecting both would report a single click twice.
    connect(independent_radio, &QRadioButton::toggled, this, &TComponentItemWidget::Item_Modified);
    connect(linear_radio, &QRadioButton::toggled, this, &TComponentItemWidget::Item_Modified);
    connect(distribution_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TComponentItemWidget::Item_Modified);
    connect(uncertainty_type_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TComponentItemWidget::Item_Modified);
    // editingFinished also comes when the focus leaves an untouched field, and Expression_Changed
    // does not compare texts. A listener must therefore expect the change signal with nothing
    // changed.
    connect(expression_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Expression_Changed);
    // the note follows the typing; the text is stored when the edit finishes
    connect(expression_field, &QLineEdit::textEdited, this,
            &TComponentItemWidget::Check_Expression);
    connect(sensitivity_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Item_Modified);
    connect(degrees_of_freedom_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Degrees_Of_Freedom_Edited);
    connect(reliability_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Reliability_Edited);
    // Typing in the readings and pooled fields is connected to nothing. What is typed there has no
    // effect on the item until this button is clicked.
    connect(readings_apply_button, &QPushButton::clicked, this,
            &TComponentItemWidget::Apply_Readings);
    connect(readings_clear_button, &QPushButton::clicked, this,
            &TComponentItemWidget::Clear_Readings);
    Show_Readings();

    Set_Identifier(Default_Identifier_Text());
}

TComponentItemWidget::~TComponentItemWidget()
{
    // A field being edited finishes its edit when the base class hides the
    // page and moves the focus out of it; by then this page cannot report it.
    Disconnect_Senders(this, findChildren<QObject*>());
}

void TComponentItemWidget::Set_Distribution_List(const QStringList& names)
{
    // Clearing and refilling moves the current index, first to -1 and then to the first name, and
    // each move runs Item_Modified. The guard keeps that from being reported. The earlier choice
    // is lost, so the caller sets the distribution again afterwards.
    const QScopedValueRollback<bool> fill_guard(filling, true);
    distribution_box->clear();
    distribution_box->addItems(names);
}

void TComponentItemWidget::Set_Uncertainty_Type_List(const QStringList& names)
{
    // Refilling selects the first name here too, so the type has to be set again after the list.
    const QScopedValueRollback<bool> fill_guard(filling, true);
    uncertainty_type_box->clear();
    uncertainty_type_box->addItems(names);
}

void TComponentItemWidget::Set_Identifier(const QString& name)
{
    heading_label->setText(QStringLiteral("Identifier: %1").arg(name));
}

int TComponentItemWidget::Expression_Type() const
{
    // Packs the two pairs into one number: 0 is independent and linear, 1 independent and
    // temperature, 2 dependent and linear, 3 dependent and temperature. After Show_No_Item no
    // radio is checked and the result is 3 as well, so it says something about an item just while
    // one is shown.
    if (independent_radio->isChecked())
        return linear_radio->isChecked() ? 0 : 1;
    return linear_radio->isChecked() ? 2 : 3;
}

void TComponentItemWidget::Set_Expression_Type(int type)
{
    // A number outside 0 to 3 leaves the radios as they are.
    if (type < 0 || type > 3)
        return;
    // The inverse of Expression_Type. For type 2, 2 < 2 is false and 2 % 2 is 0, so the dependent
    // and linear radios are checked.
    const bool independent = type < 2;
    const bool linear = type % 2 == 0;
    const QScopedValueRollback<bool> fill_guard(filling, true);
    if (independent)
        independent_radio->setChecked(true);
    else
        dependent_radio->setChecked(true);
    if (linear)
        linear_radio->setChecked(true);
    else
        temperature_radio->setChecked(true);
}

QString TComponentItemWidget::Uncertainty_Type_Text() const
{
    return uncertainty_type_box->currentText();
}

void TComponentItemWidget::Set_Uncertainty_Type(const QString& name)
{
    const int index =
        uncertainty_type_box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name that is not in the list, compared with case, leaves the present choice standing
    // without any sign to the caller. The list must therefore be filled before this is called.
    if (index < 0)
        return;
    const QScopedValueRollback<bool> fill_guard(filling, true);
    uncertainty_type_box->setCurrentIndex(index);
}

QString TComponentItemWidget::Distribution_Text() const
{
    return distribution_box->currentText();
}

void TComponentItemWidget::Set_Distribution(const QString& name)
{
    const int index = distribution_box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    const QScopedValueRollback<bool> fill_guard(filling, true);
    distribution_box->setCurrentIndex(index);
}

double TComponentItemWidget::Sensitivity() const
{
    // Read with a decimal point whatever the system's locale. An empty field or a text that is not
    // a number gives 0.
    return sensitivity_field->text().toDouble();
}

void TComponentItemWidget::Set_Sensitivity(double value)
{
    // The field is the one place where the value is kept, so it is rounded to six decimals here:
    // 1/3 is shown, and read back, as 0.333333. setText does not emit editingFinished, so no guard
    // is needed.
    sensitivity_field->setText(QString::number(value, 'f', 6));
}

QString TComponentItemWidget::Expression() const
{
    return expression_field->text();
}

void TComponentItemWidget::Set_Expression(const QString& text)
{
    // setText does not emit textEdited, so the check that follows the typing has to be called by
    // hand. The readings are shown again because their summary compares itself with this
    // expression.
    expression_field->setText(text);
    Check_Expression();
    Show_Readings();
}

void TComponentItemWidget::Set_Expression_Check(TExpressionCheck check)
{
    // The text already in the field is judged at once by the new check, so its note does not wait
    // for the next keystroke. An empty function switches the checking off.
    expression_check = std::move(check);
    Check_Expression();
}

void TComponentItemWidget::Check_Expression()
{
    // An empty field is an item not filled in yet (or none shown), not a fault to point at.
    const QString text = expression_field->text();
    // The check returns the problem in words, or an empty string when there is none. The problem
    // is only shown: Expression_Changed reports the text whether or not it can be evaluated.
    expression_problem =
        expression_check && !text.trimmed().isEmpty() ? expression_check(text) : QString();
    Show_Expression_Note();
}

void TComponentItemWidget::Show_Expression_Note()
{
    if (expression_problem.isEmpty())
    {
        expression_note->clear();
        expression_note->setToolTip(QString());
        expression_note->hide();
        return;
    }
    const QString note = QStringLiteral("Cannot be evaluated with the present variables: %1.")
                             .arg(expression_problem);
    expression_note->setText(note);
    expression_note->setToolTip(note);
    expression_note->show();
}

void TComponentItemWidget::Show_No_Item()
{
    // Disables the whole page and empties it. None of the setters here enables the page again, so
    // that is left to the caller when an item is to be shown.
    setEnabled(false);
    const QScopedValueRollback<bool> fill_guard(filling, true);
    {
        // With the signals blocked, neither Use_Default_Toggled nor Expression_Changed runs, which
        // is why the expression field is enabled by hand below. Under the disabled page that
        // merely clears the field's own disabled state, so it can be edited once the page is
        // enabled again.
        const QSignalBlocker blocker(use_default_check);
        use_default_check->setChecked(false);
    }
    use_default_check->setEnabled(false);
    expression_field->setEnabled(true);
    expression_field->clear();
    sensitivity_field->clear();
    // Index -1 selects nothing, so the text getters return an empty string. The move runs
    // Item_Modified, which emits nothing while `filling` is set.
    distribution_box->setCurrentIndex(-1);
    uncertainty_type_box->setCurrentIndex(-1);
    for (QRadioButton* radio :
         {linear_radio, temperature_radio, independent_radio, dependent_radio})
        Uncheck(radio);
    // Must come after the boxes and radios: their signals run Item_Modified, which writes a unit
    // into this label.
    unit_label->clear();
    degrees_of_freedom = Infinite_Degrees_Of_Freedom;
    reliability_percent = 0.0;
    degrees_of_freedom_field->clear();
    // "infinite" would read as the value of an item
    degrees_of_freedom_field->setPlaceholderText(QString());
    reliability_field->clear();
    degrees_of_freedom_error.clear();
    Show_Degrees_Of_Freedom_Note();
    expression_problem.clear();
    Show_Expression_Note();
    readings = TItemReadings();
    readings_error.clear();
    readings_field->clear();
    pooled_deviation_field->clear();
    pooled_degrees_of_freedom_field->clear();
    // Needed although Item_Modified may have called it above, because at that time the old
    // readings were still stored.
    Show_Readings();
}

bool TComponentItemWidget::Use_Default_Expression() const
{
    return use_default_check->isChecked();
}

void TComponentItemWidget::Set_Use_Default_Expression(bool on)
{
    {
        // Because the blocked signal keeps Use_Default_Toggled from running, the expression field
        // is switched by hand after this block. Without that it could stay editable while the
        // default is in use.
        const QScopedValueRollback<bool> fill_guard(filling, true);
        const QSignalBlocker blocker(use_default_check);
        use_default_check->setChecked(on);
    }
    expression_field->setEnabled(!on);
}

void TComponentItemWidget::Enable_Use_Default(bool on)
{
    use_default_check->setEnabled(on);
    // The readings give the item's default expression; while an identifier
    // is shown the expression field is the identifier's, so they wait.
    readings_box->setEnabled(!on);
    readings_box->setToolTip(on ? QStringLiteral("Readings set the item's default expression: "
                                                 "select no identifier to change them.")
                                : QString());
    // The summary leaves out its remark about a differing expression while the box is disabled, so
    // it is written anew after each switch.
    Show_Readings();
}

void TComponentItemWidget::Use_Default_Toggled(bool checked)
{
    expression_field->setEnabled(!checked);
}

void TComponentItemWidget::Expression_Changed()
{
    // The summary is brought up to date during a fill too; just the report to the listener is held
    // back.
    Show_Readings();
    if (!filling)
        emit Component_Item_Changed();
}

void TComponentItemWidget::Item_Modified()
{
    // Runs for a change of either radio pair or either box, also during a fill. The unit follows
    // from both pairs: linear and independent gives mm, linear and dependent mm/m, and temperature
    // likewise C and C/m.
    const bool linear = linear_radio->isChecked();
    const bool independent = independent_radio->isChecked();
    if (linear)
        unit_label->setText(independent ? QStringLiteral("Uc = f(expression) mm")
                                        : QStringLiteral("Uc = f(expression) mm/m"));
    else
        unit_label->setText(independent ? QStringLiteral("Uc = f(expression) C")
                                        : QStringLiteral("Uc = f(expression) C/m"));
    // The readings' caption and summary name the same unit, so they change along with it.
    Show_Readings();

    if (!filling)
        emit Component_Item_Changed();
}

double TComponentItemWidget::Degrees_Of_Freedom() const
{
    return degrees_of_freedom;
}

void TComponentItemWidget::Set_Degrees_Of_Freedom(double value)
{
    // A value that is not valid becomes infinite instead of being refused. The placeholder is put
    // back because Show_No_Item removes it, and the reliability is left alone, so the caller sets
    // that separately.
    degrees_of_freedom = Is_Valid_Degrees_Of_Freedom(value) ? value : Infinite_Degrees_Of_Freedom;
    degrees_of_freedom_field->setPlaceholderText(Infinite_Placeholder());
    degrees_of_freedom_field->setText(Degrees_Of_Freedom_Text(degrees_of_freedom));
    degrees_of_freedom_error.clear();
    Show_Degrees_Of_Freedom_Note();
}

double TComponentItemWidget::Reliability_Percent() const
{
    return reliability_percent;
}

void TComponentItemWidget::Set_Reliability_Percent(double value)
{
    // Accepts values above 0 and up to 100; anything else, NaN included, becomes 0, which stands
    // for no reliability stated.
    reliability_percent = value > 0.0 && value <= 100.0 ? value : 0.0;
    reliability_field->setText(Reliability_Text(reliability_percent));
    degrees_of_freedom_error.clear();
    Show_Degrees_Of_Freedom_Note();
}

void TComponentItemWidget::Degrees_Of_Freedom_Edited()
{
    // The edit finishes again when the focus leaves the field; only what was
    // typed since the field was last set is news (and a refusal stays shown).
    if (filling || !degrees_of_freedom_field->isModified())
        return;
    // Empty text stands for infinite. Setting a line edit's text resets its modified flag, so
    // after a refusal or an accepted entry the next editingFinished, when the focus leaves,
    // returns at the check above and the note stays.
    double value = Infinite_Degrees_Of_Freedom;
    QString error;
    if (!Parse_Degrees_Of_Freedom(degrees_of_freedom_field->text(), &value, &error))
    {
        // The item keeps what it had; the note says what was refused.
        degrees_of_freedom_field->setText(Degrees_Of_Freedom_Text(degrees_of_freedom));
        degrees_of_freedom_error = error;
        Show_Degrees_Of_Freedom_Note();
        return;
    }
    // kept as the file will hold it, so that a saved budget loads back the same
    if (std::isfinite(value))
        value = Degrees_Of_Freedom_Text(value).toDouble();
    degrees_of_freedom_field->setText(Degrees_Of_Freedom_Text(value));
    degrees_of_freedom_error.clear();
    // the two are alternatives: a stated nu replaces the reliability
    const bool clears_reliability = std::isfinite(value) && reliability_percent != 0.0;
    // Two infinite values compare equal, so emptying an already empty field is no change and
    // leaves a stated reliability alone. With a reliability of 25 and 8 typed here, the value
    // becomes 8, the reliability 0, and one signal reports both.
    const bool changed = value != degrees_of_freedom || clears_reliability;
    degrees_of_freedom = value;
    if (clears_reliability)
    {
        reliability_percent = 0.0;
        reliability_field->clear();
    }
    Show_Degrees_Of_Freedom_Note();
    if (changed)
        emit Component_Item_Changed();
}

void TComponentItemWidget::Reliability_Edited()
{
    if (filling || !reliability_field->isModified())
        return;
    // Mirrors Degrees_Of_Freedom_Edited, including the return for a field not modified since it
    // was last set. Both fields share one error text, so an accepted entry in either clears the
    // refusal of the other.
    double nu = Infinite_Degrees_Of_Freedom;
    double value = 0.0;
    QString error;
    if (!Parse_Reliability(reliability_field->text(), &nu, &error, &value))
    {
        reliability_field->setText(Reliability_Text(reliability_percent));
        degrees_of_freedom_error = error;
        Show_Degrees_Of_Freedom_Note();
        return;
    }
    if (value != 0.0)
        value = Reliability_Text(value).toDouble();
    reliability_field->setText(Reliability_Text(value));
    degrees_of_freedom_error.clear();
    // The other half of the rule that the two are alternatives. With ν at 12 and 25 typed here, ν
    // goes back to infinite, its field is emptied, and the note shows the 8 that 25 % gives: 1/2 ·
    // 0.25^-2. A reliability of 0 leaves ν as it is.
    const bool clears_degrees_of_freedom = value != 0.0 && !std::isinf(degrees_of_freedom);
    const bool changed = value != reliability_percent || clears_degrees_of_freedom;
    reliability_percent = value;
    if (clears_degrees_of_freedom)
    {
        degrees_of_freedom = Infinite_Degrees_Of_Freedom;
        degrees_of_freedom_field->clear();
    }
    Show_Degrees_Of_Freedom_Note();
    if (changed)
        emit Component_Item_Changed();
}

void TComponentItemWidget::Show_Degrees_Of_Freedom_Note()
{
    // A refusal takes precedence over the derived ν, which comes back into view once the error has
    // been cleared and this is called again.
    if (!degrees_of_freedom_error.isEmpty())
    {
        degrees_of_freedom_note->setStyleSheet(QLatin1String(note_colour));
        degrees_of_freedom_note->setText(degrees_of_freedom_error);
        degrees_of_freedom_note->setToolTip(degrees_of_freedom_error);
        degrees_of_freedom_note->show();
        return;
    }
    // Takes off the red left by an earlier refusal, since the derived ν is information and not a
    // fault.
    degrees_of_freedom_note->setStyleSheet(QString());
    degrees_of_freedom_note->setToolTip(QString());
    if (reliability_percent != 0.0)
    {
        degrees_of_freedom_note->setText(
            QStringLiteral("ν = %1 from the reliability")
                .arg(Degrees_Of_Freedom_Text(
                    Effective_Degrees_Of_Freedom(degrees_of_freedom, reliability_percent))));
        degrees_of_freedom_note->show();
        return;
    }
    degrees_of_freedom_note->clear();
    degrees_of_freedom_note->hide();
}

QString TComponentItemWidget::Unit_Text() const
{
    // Has to agree with the units that Item_Modified writes into the unit label.
    const bool linear = linear_radio->isChecked();
    if (independent_radio->isChecked())
        return linear ? QStringLiteral("mm") : QStringLiteral("C");
    return linear ? QStringLiteral("mm/m") : QStringLiteral("C/m");
}

void TComponentItemWidget::Set_Readings(const TItemReadings& value)
{
    // Shows stored readings without touching the expression, type or ν, which the caller sets on
    // their own. The pooled ν is shown just when there is a pooled deviation, as it has no meaning
    // without one.
    readings = value;
    readings_field->setPlainText(Readings_Text(readings.values));
    pooled_deviation_field->setText(readings.pooled_standard_deviation);
    pooled_degrees_of_freedom_field->setText(
        readings.pooled_standard_deviation.isEmpty()
            ? QString()
            : Degrees_Of_Freedom_Text(readings.pooled_degrees_of_freedom));
    readings_error.clear();
    Show_Readings();
}

QString TComponentItemWidget::Readings_Summary() const
{
    return readings_summary->text();
}

void TComponentItemWidget::Apply_Readings()
{
    // Everything is parsed into a candidate first, so the item is untouched until all three steps
    // have succeeded. They stop at the first failure, and the error shown is that step's.
    TItemReadings candidate;
    TReadingsSummary summary;
    QString error;
    if (!Parse_Readings(readings_field->toPlainText(), &candidate.values, &error) ||
        !Parse_Pooled(pooled_deviation_field->text(), pooled_degrees_of_freedom_field->text(),
                      &candidate.pooled_standard_deviation, &candidate.pooled_degrees_of_freedom,
                      &error) ||
        !Summarise_Readings(candidate, &summary, &error))
    {
        // The item keeps what it had; what was typed stays for mending.
        readings_error = error;
        Show_Readings();
        return;
    }
    // kept as the file holds it, so that a saved budget loads back the same
    if (summary.pooled)
        candidate.pooled_degrees_of_freedom =
            Degrees_Of_Freedom_Text(candidate.pooled_degrees_of_freedom).toDouble();
    // Stored before the fields are set, because changing the boxes below runs Item_Modified and
    // with it Show_Readings, which works from this member.
    readings = candidate;
    readings_error.clear();
    {
        // Setting the type and distribution would each report a change. The guard holds these
        // back, so the listener hears once, at the end, when expression, type, distribution, ν and
        // readings all agree.
        const QScopedValueRollback<bool> fill_guard(filling, true);
        readings_field->setPlainText(Readings_Text(readings.values));
        expression_field->setText(Readings_Expression(summary.standard_uncertainty));
        // a standard uncertainty from readings is Type A and needs no divisor
        Set_Uncertainty_Type(QStringLiteral("Type A"));
        Set_Distribution(QStringLiteral("Normal"));
        Set_Degrees_Of_Freedom(summary.pooled ? candidate.pooled_degrees_of_freedom
                                              : summary.degrees_of_freedom);
        // The readings now state ν, and a reliability left standing beside it would be a second,
        // competing statement.
        reliability_percent = 0.0;
        reliability_field->clear();
        Show_Degrees_Of_Freedom_Note();
    }
    // The expression was put in with setText, which does not trigger the check, so an old note
    // would otherwise remain.
    Check_Expression();
    Show_Readings();
    emit Component_Item_Changed();
}

void TComponentItemWidget::Clear_Readings()
{
    // Typed text and any refusal are dropped in either case. A change is reported just when
    // readings were stored, since otherwise the item itself stays the same.
    readings_error.clear();
    readings_field->clear();
    pooled_deviation_field->clear();
    pooled_degrees_of_freedom_field->clear();
    if (readings.Is_Empty())
    {
        Show_Readings();
        return;
    }
    // the expression and nu stay as they are, now as entered values
    readings = TItemReadings();
    Show_Readings();
    emit Component_Item_Changed();
}

void TComponentItemWidget::Show_Readings()
{
    // Rebuilds this part of the page from the stored readings, not from what is typed in the
    // field. It emits nothing, so it can be called during a fill and from the setters.
    const QString unit = Unit_Text();
    readings_unit_label->setText(
        QStringLiteral("Readings in %1, the unit of the expression, one per line:").arg(unit));
    // Stays empty when no readings are stored or they cannot be summarised, and the summary label
    // is then hidden.
    QString text;
    TReadingsSummary summary;
    QString error;
    if (!readings.Is_Empty() && Summarise_Readings(readings, &summary, &error))
    {
        // Compared with the field as text, not as a number, so 0.0010 in place of 0.001 counts as
        // different. Whether the box is enabled is asked relative to this page, so a disabled page
        // does not suppress the remark.
        const QString expression = Readings_Expression(summary.standard_uncertainty);
        // The unit %3 is used four times. For four readings with s = 0.002 the last figure is
        // 0.002/√4 = 0.001; with a pooled s_p of 0.004 the text adds s_p/√n = 0.002, and that is
        // then named as the expression.
        text = QStringLiteral("n = %1, mean = %2 %3, s = %4 %3, s/√n = %5 %3")
                   .arg(QString::number(summary.count), Mean_Text(readings.values, summary.mean),
                        unit, Significant_Text(summary.standard_deviation, 6),
                        Significant_Text(summary.standard_deviation /
                                             std::sqrt(static_cast<double>(summary.count)),
                                         6));
        if (summary.pooled)
            text += QStringLiteral("; pooled s_p = %1 %2: s_p/√n = %3 %2")
                        .arg(readings.pooled_standard_deviation, unit,
                             Significant_Text(summary.standard_uncertainty, 6));
        text += QStringLiteral(". The expression is %1 with ν = %2.")
                    .arg(summary.pooled ? QStringLiteral("s_p/√n") : QStringLiteral("s/√n"),
                         Degrees_Of_Freedom_Text(summary.degrees_of_freedom));
        // while an identifier is shown the field holds its expression, not the item's
        if (readings_box->isEnabledTo(this) && expression_field->text().trimmed() != expression)
            text += QStringLiteral(" The expression now differs from the value these readings "
                                   "give (%1).")
                        .arg(expression);
    }
    readings_summary->setText(text);
    readings_summary->setVisible(!text.isEmpty());
    // Follows the stored readings, so text typed but not yet applied does not enable the button.
    readings_clear_button->setEnabled(!readings.Is_Empty());
    // The refusal is kept in a member because this method runs on many occasions, such as a change
    // of unit. It stays shown until readings are applied, cleared or set, or no item is shown.
    readings_note->setText(readings_error);
    readings_note->setToolTip(readings_error);
    readings_note->setVisible(!readings_error.isEmpty());
}
