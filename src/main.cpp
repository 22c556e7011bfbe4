#include "stroveleditor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stroveleditor"));
    QApplication::setApplicationVersion(QStringLiteral(STROVEL_VERSION));
    // the desktop entry that started us, so that the desktop groups the window under it
    QGuiApplication::setDesktopFileName(QStringLiteral("org.strovel.StrovelEditor"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/stroveleditor.png")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Strovel Editor: measurement-uncertainty budgets for dimensional "
                       "calibration."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Budget files (.strovel) to open."),
                                 QStringLiteral("[FILE...]"));
    parser.process(application);

    TStrovelEditor* editor = new TStrovelEditor();
    editor->Restore_Session();
    editor->show();
    // once the window is up, so that a question about a file has a window to sit on
    editor->Open_Files(parser.positionalArguments());
    const int result = application.exec();
    delete editor;
    return result;
}
