#include "componentitemwidget.h"

#include "pagewidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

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
    QRadioButton* radio = new QRadioButton(text);
    radio->setObjectName(QLatin1String(object_name));
    return radio;
}
} // namespace

TComponentItemWidget::TComponentItemWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setMinimumWidth(300);
    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    heading_label = Section_Label(QString(), this);
    heading_label->setObjectName(QStringLiteral("heading_label"));
    grid->addWidget(heading_label, 0, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("UC Type:"), this), 1, 0);
    uncertainty_type_box = new QComboBox(this);
    uncertainty_type_box->setObjectName(QStringLiteral("uncertainty_type_box"));
    grid->addWidget(uncertainty_type_box, 1, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Distribution:"), this), 2, 0);
    distribution_box = new QComboBox(this);
    distribution_box->setObjectName(QStringLiteral("distribution_box"));
    grid->addWidget(distribution_box, 2, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Sensitivity:"), this), 3, 0);
    sensitivity_field = new QLineEdit(this);
    sensitivity_field->setObjectName(QStringLiteral("sensitivity_field"));
    grid->addWidget(sensitivity_field, 3, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Expression:"), this), 4, 0);
    expression_field = new QLineEdit(this);
    expression_field->setObjectName(QStringLiteral("expression_field"));
    grid->addWidget(expression_field, 4, 1, 1, 3);

    grid->addWidget(new QLabel(this), 5, 0);
    unit_label = new QLabel(QStringLiteral("Uc = f(exp) mm"), this);
    unit_label->setObjectName(QStringLiteral("unit_label"));
    grid->addWidget(unit_label, 5, 1, 1, 3);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 6, 0, 1, 4);

    grid->addWidget(Section_Label(QStringLiteral("Options:"), this), 7, 0, 1, 4);

    use_default_check = new QCheckBox(QStringLiteral("Use Default Expression"), this);
    use_default_check->setObjectName(QStringLiteral("use_default_check"));
    grid->addWidget(use_default_check, 8, 0, 1, 4);

    independent_radio =
        Radio(QStringLiteral("Expression result is independent of length"), "independent_radio");
    dependent_radio =
        Radio(QStringLiteral("Expression result is length dependent"), "dependent_radio");
    grid->addWidget(Radio_Pair(independent_radio, dependent_radio, this), 9, 0, 1, 4);

    linear_radio = Radio(QStringLiteral("Expression describes a linear dimension"), "linear_radio");
    temperature_radio =
        Radio(QStringLiteral("Expression describes temperature"), "temperature_radio");
    grid->addWidget(Radio_Pair(linear_radio, temperature_radio, this), 10, 0, 1, 4);

    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 11, 0, 1,
                  4);

    linear_radio->setChecked(true);
    independent_radio->setChecked(true);

    connect(use_default_check, &QCheckBox::toggled, this,
            &TComponentItemWidget::Use_Default_Toggled);
    connect(use_default_check, &QCheckBox::toggled, this,
            &TComponentItemWidget::Expression_Changed);
    connect(independent_radio, &QRadioButton::toggled, this, &TComponentItemWidget::Item_Modified);
    connect(linear_radio, &QRadioButton::toggled, this, &TComponentItemWidget::Item_Modified);
    connect(distribution_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TComponentItemWidget::Item_Modified);
    connect(uncertainty_type_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TComponentItemWidget::Item_Modified);
    connect(expression_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Expression_Changed);
    connect(sensitivity_field, &QLineEdit::editingFinished, this,
            &TComponentItemWidget::Item_Modified);

    Set_Identifier(QStringLiteral("[Default]"));
}

TComponentItemWidget::~TComponentItemWidget()
{
    // A field being edited finishes its edit when the base class hides the
    // page and moves the focus out of it; by then this page cannot report it.
    const QList<QObject*> children = findChildren<QObject*>();
    for (QObject* child : children)
        disconnect(child, nullptr, this, nullptr);
}

void TComponentItemWidget::Set_Distribution_List(const QStringList& names)
{
    filling = true;
    distribution_box->clear();
    distribution_box->addItems(names);
    filling = false;
}

void TComponentItemWidget::Set_Uncertainty_Type_List(const QStringList& names)
{
    filling = true;
    uncertainty_type_box->clear();
    uncertainty_type_box->addItems(names);
    filling = false;
}

void TComponentItemWidget::Set_Identifier(const QString& name)
{
    heading_label->setText(QStringLiteral("Identifier: %1").arg(name));
}

int TComponentItemWidget::Expression_Type() const
{
    if (independent_radio->isChecked())
        return linear_radio->isChecked() ? 0 : 1;
    return linear_radio->isChecked() ? 2 : 3;
}

void TComponentItemWidget::Set_Expression_Type(int type)
{
    if (type < 0 || type > 3)
        return;
    const bool independent = type < 2;
    const bool linear = type % 2 == 0;
    filling = true;
    if (independent)
        independent_radio->setChecked(true);
    else
        dependent_radio->setChecked(true);
    if (linear)
        linear_radio->setChecked(true);
    else
        temperature_radio->setChecked(true);
    filling = false;
}

QString TComponentItemWidget::Uncertainty_Type_Text() const
{
    return uncertainty_type_box->currentText();
}

void TComponentItemWidget::Set_Uncertainty_Type(const QString& name)
{
    const int index =
        uncertainty_type_box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    filling = true;
    uncertainty_type_box->setCurrentIndex(index);
    filling = false;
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
    filling = true;
    distribution_box->setCurrentIndex(index);
    filling = false;
}

double TComponentItemWidget::Sensitivity() const
{
    return sensitivity_field->text().toDouble();
}

void TComponentItemWidget::Set_Sensitivity(double value)
{
    sensitivity_field->setText(QString::number(value, 'f', 6));
}

QString TComponentItemWidget::Expression() const
{
    return expression_field->text();
}

void TComponentItemWidget::Set_Expression(const QString& text)
{
    expression_field->setText(text);
}

bool TComponentItemWidget::Use_Default_Expression() const
{
    return use_default_check->isChecked();
}

void TComponentItemWidget::Set_Use_Default_Expression(bool on)
{
    filling = true;
    const bool was_blocked = use_default_check->blockSignals(true);
    use_default_check->setChecked(on);
    use_default_check->blockSignals(was_blocked);
    filling = false;
    expression_field->setEnabled(!on);
}

void TComponentItemWidget::Enable_Use_Default(bool on)
{
    use_default_check->setEnabled(on);
}

void TComponentItemWidget::Use_Default_Toggled(bool checked)
{
    expression_field->setEnabled(!checked);
}

void TComponentItemWidget::Expression_Changed()
{
    if (!filling)
        emit Component_Item_Changed();
}

void TComponentItemWidget::Item_Modified()
{
    const bool linear = linear_radio->isChecked();
    const bool independent = independent_radio->isChecked();
    if (linear)
        unit_label->setText(independent ? QStringLiteral("Uc = f(expression) mm")
                                        : QStringLiteral("Uc = f(expression) mm/m"));
    else
        unit_label->setText(independent ? QStringLiteral("Uc = f(expression) C")
                                        : QStringLiteral("Uc = f(expression) C/m"));

    if (!filling)
        emit Component_Item_Changed();
}
