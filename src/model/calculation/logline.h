#ifndef STROVEL_LOGLINE_H
#define STROVEL_LOGLINE_H

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// One line of the Log page, built from up to eight column texts on a grid of
// 20 characters (the column rule of the Log page). Shared by the editor and
// the command-line companion so that both write the same lines.
QString Format_Log_Line(const QStringList& columns);

// How much of the log a sink shows. A large export writes a line per item
// and length (millions for a large budget), so whoever writes lines asks the
// sink first and builds none that nothing will show.
enum TLogDetail
{
    // the "ERR:  " lines
    LOG_ERRORS,
    // and the steps of a calculation: the group items processed with their
    // identifiers, the variables, the headings of a report and of each
    // export length; what puts an error into its context
    LOG_STEPS,
    // and a line per reported item and per item and length of an export:
    // all that the Log page shows
    LOG_ALL
};

// Where the calculation writes its log lines: a function of the column texts
// of one line, and the detail it wants. A lambda of void(const QStringList&)
// converts to a sink that shows every line.
class TLogSink
{
public:
    using TFunction = std::function<void(const QStringList& columns)>;

    // writes nowhere
    TLogSink() = default;
    TLogSink(std::nullptr_t) {}

    template <typename TCallable,
              typename = std::enable_if_t<
                  !std::is_same_v<std::decay_t<TCallable>, TLogSink> &&
                  std::is_invocable_v<std::decay_t<TCallable>&, const QStringList&>>>
    TLogSink(TCallable&& callable, TLogDetail shown = LOG_ALL)
        : function(std::forward<TCallable>(callable)), detail(shown)
    {
    }

    // Whether a line of that detail reaches the function: the time to build it.
    bool Shows(TLogDetail line_detail) const
    {
        return static_cast<bool>(function) && line_detail <= detail;
    }
    TLogDetail Detail() const { return detail; }
    // Whether there is a function to write to at all.
    explicit operator bool() const { return static_cast<bool>(function); }

    // Writes the line if the sink shows lines of its detail.
    void Write(TLogDetail line_detail, const QStringList& columns) const
    {
        if (Shows(line_detail))
            function(columns);
    }
    // Writes the line whatever its detail.
    void operator()(const QStringList& columns) const
    {
        if (function)
            function(columns);
    }

private:
    TFunction function;
    TLogDetail detail = LOG_ALL;
};

#endif
