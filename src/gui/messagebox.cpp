/*
 * Wraps the heading and message in styled rich text and holds the box at one width. Since a box is
 * reused, Prepare_Question sets all the parts a question needs anew.
 */
#include "messagebox.h"

TMessageBox::TMessageBox(QWidget* parent) : QMessageBox(parent)
{
    fixed_width = 500;
    setTextFormat(Qt::RichText);
    setStyleSheet(QStringLiteral("dialogbuttonbox-buttons-have-icons: 0;\nbutton-layout: 1;"));
}

int TMessageBox::exec()
{
    return QMessageBox::exec();
}

void TMessageBox::Set_Heading(const QString& text)
{
    setText(
        QStringLiteral("<span style=\"font-size:10pt; font-weight:600; color:#000000;\" >%1</span>")
            .arg(text));
}

void TMessageBox::Set_Message(const QString& text)
{
    setInformativeText(
        QStringLiteral("<span style=\"font-size:10pt; font-weight:400; color:#000000;\" >%1</span>")
            .arg(text));
}

void TMessageBox::Prepare_Question(const QString& heading, const QString& message)
{
    Set_Heading(heading);
    Set_Message(message);
    setDetailedText(QString());
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The button must exist before it can be made the default, so this follows setStandardButtons.
    setDefaultButton(QMessageBox::No);
    setIcon(QMessageBox::Question);
}

void TMessageBox::resizeEvent(QResizeEvent* event)
{
    QMessageBox::resizeEvent(event);
    // Set after the base class has done its own layout, which may choose another width.
    setFixedWidth(fixed_width);
}

void TMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    setFixedWidth(fixed_width);
}
