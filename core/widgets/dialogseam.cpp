/*
 * Stands between the program and its modal dialogs: each call first looks in a queue of prepared
 * replies and runs the real Qt dialog only when that queue is empty. Message boxes and other
 * dialogs take callables from one queue, file and directory dialogs take names from another, both
 * first in, first out. The queues and the last file request are shared by the whole process, so
 * what one test leaves queued would answer the dialogs of the next unless Clear_Queue is called.
 */
#include "dialogseam.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <deque>

namespace Dialog_Seam
{
namespace
{
std::deque<TAnswer>& Answers()
{
    static std::deque<TAnswer> answers;
    return answers;
}

std::deque<QString>& File_Names()
{
    static std::deque<QString> names;
    return names;
}

TFileRequest& Last_Request()
{
    static TFileRequest request;
    return request;
}

bool Take_File_Name(const QString& caption, const QString& directory, const QString& filter,
                    QString* name)
{
    // Recorded before the queue is looked at, so the request is known for real dialogs too.
    Last_Request() = TFileRequest{caption, directory, filter};
    if (File_Names().empty())
        return false;
    *name = File_Names().front();
    // The return value, not the name, says whether a reply was queued: an empty name is a valid
    // reply and means cancelled.
    File_Names().pop_front();
    return true;
}
} // namespace

int Exec(QDialog& dialog)
{
    if (Answers().empty())
        return dialog.exec();
    TAnswer answer = Answers().front();
    // Removed before it is called, so an answer that itself leads to another Exec meets the next
    // one in the queue.
    Answers().pop_front();
    return answer(dialog);
}

QString Open_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
{
    QString name;
    if (Take_File_Name(caption, directory, filter, &name))
        return name;
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString Save_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
{
    QString name;
    if (Take_File_Name(caption, directory, filter, &name))
        return name;
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString Existing_Directory(QWidget* parent, const QString& caption, const QString& directory)
{
    QString name;
    if (Take_File_Name(caption, directory, QString(), &name))
        return name;
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

QString With_Extension(const QString& name, const QString& extension)
{
    if (name.isEmpty() || name.endsWith(extension, Qt::CaseInsensitive))
        return name;
    return name + extension;
}

QString Save_File_Name(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, const QString& extension)
{
    const QString typed = Save_File_Name(parent, caption, directory, filter);
    const QString name = With_Extension(typed, extension);
    // An unchanged name needs no second question, and this also covers a cancelled dialog, whose
    // empty name stays empty. "plan" with ".csv" becomes "plan.csv" and is asked about only if
    // that file exists.
    if (name == typed || !QFileInfo::exists(name))
        return name;

    QMessageBox question(QMessageBox::Question, caption,
                         QStringLiteral("%1 already exists.").arg(QFileInfo(name).fileName()),
                         QMessageBox::Yes | QMessageBox::No, parent);
    question.setObjectName(QStringLiteral("replace_question"));
    question.setTextFormat(Qt::PlainText);
    question.setInformativeText(QStringLiteral("Do you want to replace it?"));
    question.setDetailedText(QDir::toNativeSeparators(name));
    question.setDefaultButton(QMessageBox::No);
    // Goes through Exec, so a test queues a file name for the dialog and an answer for this
    // question. Any result but Yes, closing the box included, gives the empty name.
    return Exec(question) == QMessageBox::Yes ? name : QString();
}

void Queue_Answer(const TAnswer& answer)
{
    Answers().push_back(answer);
}

void Queue_File_Name(const QString& file_name)
{
    File_Names().push_back(file_name);
}

int Pending_Answers()
{
    return static_cast<int>(Answers().size());
}

int Pending_File_Names()
{
    return static_cast<int>(File_Names().size());
}

void Clear_Queue()
{
    Answers().clear();
    File_Names().clear();
}

TFileRequest Last_File_Request()
{
    return Last_Request();
}

} // namespace Dialog_Seam
