// strovel-report: the reports and exports of Strovel Editor from the command
// line, for laboratories that issue their certificates from scripts.

#include "reportcommand.h"
#include "reportoptions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace
{
// Qt's own notices (such as the offscreen platform's remarks about the
// runtime folder) are not this program's output; only real errors are shown.
void Message_Handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec(QTextCodec::codecForName("UTF-8"));
    err.setCodec(QTextCodec::codecForName("UTF-8"));

    TReportOptions options;
    QString error;
    if (!Parse_Report_Arguments(arguments, &options, &error))
    {
        err << error << '\n' << Usage_Text();
        return REPORT_EXIT_USAGE;
    }
    if (options.command == TReportOptions::COMMAND_HELP)
    {
        out << Help_Text();
        return REPORT_EXIT_SUCCESS;
    }
    if (options.command == TReportOptions::COMMAND_VERSION)
    {
        out << "strovel-report " << STROVEL_VERSION << '\n';
        return REPORT_EXIT_SUCCESS;
    }

    qInstallMessageHandler(Message_Handler);

    // Qt sees only the program name, so that no argument of ours is taken for
    // one of its own (-platform, -display, ...).
    int application_argc = 1;
    char* application_argv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!options.pdf_file.isEmpty() || !options.budget_report_file.isEmpty())
    {
        // The PDF writers need fonts, hence a GUI application, but never a
        // display: without a platform of the user's choice it draws offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application.reset(new QGuiApplication(application_argc, application_argv));
    }
    else
    {
        application.reset(new QCoreApplication(application_argc, application_argv));
    }
    QCoreApplication::setApplicationName(QStringLiteral("strovel-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STROVEL_VERSION));

    TReportCommand command(out, err);
    const int status = command.Run(options);
    out.flush();
    err.flush();
    return status;
}
