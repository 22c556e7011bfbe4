#ifndef STROVEL_PAGEWIDGETS_H
#define STROVEL_PAGEWIDGETS_H

#include <QList>
#include <QString>

class QLabel;
class QObject;
class QToolButton;
class QWidget;

// The pieces every editing page is built from, so that the pages look alike.

// A section heading ("Options:"), large and underlined. Always plain text:
// headings may carry names read from a budget file.
QLabel* Section_Label(const QString& text, QWidget* parent);

// One of the 16 x 16 add, edit and remove buttons under a list.
QToolButton* Small_Button(const QString& icon, const QString& object_name, const QString& tip,
                          QWidget* parent);

// Cuts every connection from the senders (null ones are skipped) to the
// receiver. Pages and the window call it from their destructors: tearing their
// children down moves the focus and the selection and commits open editors,
// which a half-destroyed receiver must no longer hear of.
void Disconnect_Senders(const QObject* receiver, const QList<QObject*>& senders);

#endif
