#ifndef STROVEL_PAGEWIDGETS_H
#define STROVEL_PAGEWIDGETS_H

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// The pieces every editing page is built from, so that the pages look alike.

// A section heading ("Options:"), large and underlined. Always plain text:
// headings may carry names read from a budget file.
QLabel* Section_Label(const QString& text, QWidget* parent);

// One of the 16 x 16 add, edit and remove buttons under a list.
QToolButton* Small_Button(const QString& icon, const QString& object_name, const QString& tip,
                          QWidget* parent);

#endif
