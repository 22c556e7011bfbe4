// Arbitrary bytes as a budget file: a budget that loads must save, and the
// saved file must load back to the same budget. "The same" is told by the
// file itself: saving what was loaded back gives the very bytes of the first
// save (texts exactly, numbers at the decimals the file keeps). Any crash,
// sanitizer report or hang is a fault, and so is a loaded budget that cannot
// be saved or that changes on the way.

#include "strovelfile.h"
#include "xmlfile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

const QString identification = QStringLiteral("Strovel_Data");

bool Load(const QByteArray& data, TBudgetFileContent* content)
{
    TXmlFile xml;
    int version = 0;
    xml.Read_Data(data, identification, &version, true);
    return Read_Budget_File(xml, version, content);
}

QByteArray Save(const TBudgetFileContent& content)
{
    TXmlFile xml;
    Write_Budget_File(xml, content.components, content.variables, content.groups,
                      content.input_data, content.correlations);
    // the date of the save is the one thing allowed to differ
    xml.Set_Attribute(xml.root_element, QStringLiteral("File_Revision"), QStringLiteral("-"));
    QByteArray data;
    xml.Save_Data(&data, false);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    TBudgetFileContent first;
    try
    {
        if (!Load(data, &first))
            return 0;
    }
    catch (const TXmlFileException&)
    {
        return 0;
    }

    QByteArray saved;
    TBudgetFileContent second;
    try
    {
        saved = Save(first);
        if (!Load(saved, &second))
            std::abort();
    }
    catch (const TXmlFileException& error)
    {
        // a budget that loads and cannot be saved, or whose file is refused
        std::fprintf(stderr, "%s\n", error.message.toLocal8Bit().constData());
        std::abort();
    }
    if (second.components.size() != first.components.size() ||
        second.variables.size() != first.variables.size() ||
        second.groups.size() != first.groups.size() || !(second.correlations == first.correlations))
        std::abort();
    if (Save(second) != saved)
        std::abort();
    return 0;
}
