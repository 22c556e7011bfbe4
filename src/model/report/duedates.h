#ifndef STROVEL_DUEDATES_H
#define STROVEL_DUEDATES_H

#include <QDate>
#include <QString>

// Calibration due dates as the budget writes them, and whether one has passed.

// The due date in the budget's date form "MMM d yyyy" (English month names);
// an invalid date when the text is empty or cannot be read.
QDate Calibration_Due_Date(const QString& text);
// True when the due date can be read and lies before `today`; the date is then
// stored in `due_date` (optional).
bool Calibration_Overdue(const QString& due_date_text, const QDate& today,
                         QDate* due_date = nullptr);
// "Calibration due since Jan 8 2026"
QString Overdue_Text(const QDate& due_date);

#endif
