#ifndef STROVEL_UTF8_H
#define STROVEL_UTF8_H

#include <QByteArray>
#include <QtGlobal>

// Checks of UTF-8 bytes, for the XML readers.

// The length of the well-formed UTF-8 sequence that starts at bytes[i], of
// the size bytes; 0 for an overlong form, a surrogate, a value beyond
// U+10FFFF or a sequence cut short.
int Utf8_Sequence_Length(const uchar* bytes, qint64 i, qint64 size);

// The index of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values beyond U+10FFFF included),
// or -1.
qint64 First_Invalid_Utf8(const QByteArray& data);

#endif
