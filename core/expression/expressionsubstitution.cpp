/*
 * Evaluates an expression by writing the variables' values into a copy of its text and reading the
 * outcome as plain numbers. Each slot in turn rewrites the text left by the one before it, and a
 * value is turned into text only once its name is found and the slot is not fresh. The final text
 * is then tokenised without a name lookup and calculated.
 */
#include "expressionsubstitution.h"

#include "expression.h"
#include "expressioncalculation.h"
#include "expressiontokens.h"

#include <QStringRef>

namespace Expression_Internal
{

namespace
{

// Replaces every whole-word occurrence of name, leftmost first and without
// overlaps, as QString::replace with the pattern \bname\b does.
void Replace_Whole_Words(QString* text, const QString& name, TWrittenValue* written, double value)
{
    const int name_size = name.size();
    QString result;
    int copied = 0;
    int from = 0;
    while (true)
    {
        const int position = text->indexOf(name, from);
        if (position < 0)
            break;
        const int end = position + name_size;
        const bool before = position > 0 && Is_Word_Char(text->at(position - 1));
        const bool after = end < text->size() && Is_Word_Char(text->at(end));
        // A boundary needs a word character on one side only. For the name A in AB+A, index 0
        // fails because B follows; the search resumes at 1 and accepts index 3.
        if (before == Is_Word_Char(text->at(position)) || after == Is_Word_Char(text->at(end - 1)))
        {
            from = position + 1;
            continue;
        }
        if (!written->fresh)
            Write_Value(written, value);
        result += QStringRef(text, copied, position - copied);
        result += written->text;
        copied = end;
        from = end;
    }
    if (copied == 0)
        return;
    result += QStringRef(text, copied, text->size() - copied);
    *text = result;
}

} // namespace

double Substituted(const QString& prepared, std::vector<TSlot>* slots,
                   const std::vector<TExpressionVariable>& variables, bool* valid)
{
    QString text = prepared;
    // Later names are also searched for inside values already written, so the list order can
    // change the result.
    for (size_t i = 0; i < slots->size(); ++i)
    {
        TSlot& slot = (*slots)[i];
        if (!slot.never_matches)
            Replace_Whole_Words(&text, slot.upper, &slot.written, variables[i].value);
    }
    std::vector<TToken> tokens;
    Tokenize(text, nullptr, &tokens, nullptr);
    const TContext context{tokens.data(), slots->data()};
    return Calculate(context, 0, static_cast<int>(tokens.size()), 0, valid);
}

} // namespace Expression_Internal
