#include "stroveleditor.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/stroveleditor.png")));

    TStrovelEditor* editor = new TStrovelEditor();
    editor->show();
    const int result = application.exec();
    delete editor;
    return result;
}
