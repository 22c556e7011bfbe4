/*
 * Reads a due date from a budget's text, tells whether it has passed and words the notice, with
 * one C-locale date form for both directions.
 */
#include "duedates.h"

#include <QLocale>

QDate Calibration_Due_Date(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    // the budget's dates are written with English month names on every machine
    return QLocale::c().toDate(trimmed, QStringLiteral("MMM d yyyy"));
}

bool Calibration_Overdue(const QString& due_date_text, const QDate& today, QDate* due_date)
{
    const QDate due = Calibration_Due_Date(due_date_text);
    // The due day itself still counts as in time: due Jan 8 2026 is overdue from Jan 9.
    if (!due.isValid() || !today.isValid() || !(due < today))
        return false;
    if (due_date)
        *due_date = due;
    return true;
}

QString Overdue_Text(const QDate& due_date)
{
    return QStringLiteral("Calibration due since %1")
        .arg(QLocale::c().toString(due_date, QStringLiteral("MMM d yyyy")));
}
