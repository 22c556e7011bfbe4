#ifndef STROVEL_LOGLINE_H
#define STROVEL_LOGLINE_H

#include <QString>
#include <QStringList>

#include <functional>

// One line of the Log page, built from up to eight column texts on a grid of
// 20 characters (the column rule of the Log page). Shared by the editor and
// the command-line companion so that both write the same lines.
QString Format_Log_Line(const QStringList& columns);

// Where the calculation writes its log lines: the column texts of one line.
using TLogSink = std::function<void(const QStringList& columns)>;

#endif
