#ifndef STROVEL_TESTS_SEAMANSWERS_H
#define STROVEL_TESTS_SEAMANSWERS_H

// Answers for the dialogs that the program asks through Dialog_Seam.

#include "dialogseam.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>

namespace Seam_Answers
{

// Types the name into the next name dialog and presses Ok (result 1).
// The dialog's window title is stored in *title when given.
inline void Name(const QString& name, QString* title = nullptr)
{
    Dialog_Seam::Queue_Answer(
        [name, title](QDialog& dialog)
        {
            if (title)
                *title = dialog.windowTitle();
            QLineEdit* edit = dialog.findChild<QLineEdit*>(QStringLiteral("name_field"));
            if (edit)
                edit->setText(name);
            return static_cast<int>(QDialog::Accepted);
        });
}

// Cancels the next name dialog (result 0).
inline void Cancel()
{
    Dialog_Seam::Queue_Answer([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
}

// Presses a button of the next message box; its informative text (the
// question) is stored in *message when given.
inline void Button(QMessageBox::StandardButton button, QString* message = nullptr)
{
    Dialog_Seam::Queue_Answer(
        [button, message](QDialog& dialog)
        {
            if (message)
            {
                if (QMessageBox* box = qobject_cast<QMessageBox*>(&dialog))
                    *message = box->informativeText();
            }
            return static_cast<int>(button);
        });
}

inline void Yes(QString* message = nullptr)
{
    Button(QMessageBox::Yes, message);
}
inline void No(QString* message = nullptr)
{
    Button(QMessageBox::No, message);
}

} // namespace Seam_Answers

#endif
