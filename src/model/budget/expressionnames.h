#ifndef STROVEL_EXPRESSIONNAMES_H
#define STROVEL_EXPRESSIONNAMES_H

#include <QString>
#include <QStringList>

// The names in an expression as the group calculation reads them: the words
// that begin with a letter, in order and without duplicates, once the calls of
// SQRT and SUMSQ (in any case, with blanks before the bracket) and the
// operators, commas and brackets are taken out. Numbers are not names.
QStringList Expression_Names_Of(const QString& expression);

#endif
