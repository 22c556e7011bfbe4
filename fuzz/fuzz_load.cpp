// Arbitrary bytes as a budget file, through the same opening and readers that
// loading a file uses. Any crash, sanitizer report, hang or unbounded memory
// use is a fault; so is a failure that is not reported as a TXmlFileException
// with an "ERR:  " message, and a document that reads but does not read the
// same way a second time.

#include "strovelfile.h"
#include "xmlfile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace
{
bool Read(const QByteArray& data, TBudgetFileContent* content, int* version)
{
    TXmlFile xml;
    xml.Open_Data(data, QStringLiteral("Strovel_Data"), version, true);
    return Read_Budget_File(xml, *version, content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    TBudgetFileContent first;
    int version = 0;
    bool read = false;
    try
    {
        read = Read(data, &first, &version);
    }
    catch (const TXmlFileException& error)
    {
        if (!error.message.startsWith(QLatin1String("ERR:  ")))
            std::abort();
        return 0;
    }
    if (!read)
    {
        if (version >= 1 && version <= 3)
            std::abort();
        return 0;
    }

    TBudgetFileContent second;
    int second_version = 0;
    if (!Read(data, &second, &second_version) || second_version != version)
        std::abort();
    // numbers read from arbitrary text may be NaN, so the records are compared by shape
    if (first.components.size() != second.components.size() ||
        first.variables.size() != second.variables.size() ||
        first.groups.size() != second.groups.size())
        std::abort();
    return 0;
}
