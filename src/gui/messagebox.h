#ifndef STROVEL_MESSAGEBOX_H
#define STROVEL_MESSAGEBOX_H

#include <QMessageBox>

// The program's yes/no question box: a rich-text bold heading, a message in
// normal weight, always 500 pixels wide. One instance per owner, reused.
class TMessageBox : public QMessageBox
{
public:
    explicit TMessageBox(QWidget* parent = nullptr);

    int exec() override;
    virtual void Set_Heading(const QString& text);
    virtual void Set_Message(const QString& text);

    // Sets heading, message, an empty detailed text, Yes/No with No as the
    // default and the question icon, in the order every caller uses.
    void Prepare_Question(const QString& heading, const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int fixed_width = 500;
};

#endif
