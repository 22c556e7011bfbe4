#ifndef STROVEL_DIALOGSEAM_H
#define STROVEL_DIALOGSEAM_H

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every dialog the program asks a question with is run through here. In the
// program these calls run the real dialogs; a test queues the answers
// beforehand, so that GUI tests run without a person and without waiting.
namespace Dialog_Seam
{

// Runs a modal dialog (name dialog, message box) and returns its result code.
// With a queued answer the dialog is not shown: the answer is called with the
// prepared dialog (so a test can look at it and fill it) and its return value
// is the result code.
int Exec(QDialog& dialog);

QString Open_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter);
QString Save_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter);
QString Existing_Directory(QWidget* parent, const QString& caption, const QString& directory);

// The name with the extension (".csv") appended unless it already ends with
// it, compared without regard to case; an empty name stays empty.
QString With_Extension(const QString& name, const QString& extension);

// The save dialog for files of one kind: a name typed without the extension
// gets it. When only that makes it the name of a file that exists, the user is
// asked before it is replaced (the dialog asked about the name typed, not this
// one); the answer No gives an empty name, as a cancelled dialog does.
QString Save_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, const QString& extension);

// --- test hooks -----------------------------------------------------------
using TAnswer = std::function<int(QDialog&)>;
void Queue_Answer(const TAnswer& answer);
// queues a file or directory name for the next file dialog; an empty name cancels
void Queue_File_Name(const QString& file_name);
int Pending_Answers();
int Pending_File_Names();
void Clear_Queue();

// What the last file dialog was asked with (whether real or answered by a test).
struct TFileRequest
{
    QString caption;
    QString directory;
    QString filter;
};
TFileRequest Last_File_Request();

} // namespace Dialog_Seam

#endif
