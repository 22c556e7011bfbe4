/*
 * Builds the headings and small buttons the editing pages share, and cuts a page's incoming
 * connections before it is torn down.
 */
#include "pagewidgets.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

QLabel* Section_Label(const QString& text, QWidget* parent)
{
    QFont font = QApplication::font();
    font.setPointSize(18);
    font.setUnderline(true);
    QLabel* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QToolButton* Small_Button(const QString& icon, const QString& object_name, const QString& tip,
                          QWidget* parent)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(object_name);
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    button->setFixedSize(16, 16);
    return button;
}

void Disconnect_Senders(const QObject* receiver, const QList<QObject*>& senders)
{
    for (const QObject* sender : senders)
    {
        // The null signal and slot stand for any, so lambdas connected with the receiver as their
        // context are cut too. The sender itself may not be null in this call.
        if (sender)
            QObject::disconnect(sender, nullptr, receiver, nullptr);
    }
}
