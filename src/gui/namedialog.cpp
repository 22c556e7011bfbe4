/*
 * Builds a small name prompt whose Ok button is enabled by the text in its field. Typing and
 * Set_Name both reach Text_Changed through the field's textChanged signal, so neither has to set
 * the button itself.
 */
#include "namedialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

TNameDialog::TNameDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    resize(315, 100);

    QGridLayout* grid = new QGridLayout(this);
    QLabel* label = new QLabel(QStringLiteral("Name"), this);
    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("name_field"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(name_edit, 0, 1);

    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QPushButton* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    // An auto-default button becomes the default when it gets the focus; with that off on both
    // buttons, Ok stays the one Enter presses.
    cancel_button->setAutoDefault(false);
    ok_button = new QPushButton(QStringLiteral("Ok"), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setAutoDefault(false);
    ok_button->setDefault(true);
    // The field starts empty and sends no textChanged until its text differs.
    ok_button->setEnabled(false);
    buttons->addWidget(cancel_button);
    buttons->addWidget(ok_button);
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_edit, &QLineEdit::textChanged, this, &TNameDialog::Text_Changed);
}

QString TNameDialog::Name() const
{
    // Three spaces enable Ok yet give an empty name here, so the caller must test for that.
    return name_edit->text().trimmed();
}

void TNameDialog::Set_Name(const QString& name)
{
    name_edit->setText(name);
}

void TNameDialog::Text_Changed(const QString& text)
{
    ok_button->setEnabled(!text.isEmpty());
}
