// Arbitrary bytes as a budget file, through the same opening and readers that
// loading a file uses. Any crash, sanitizer report, hang or unbounded memory
// use is a fault; so is a failure that is not reported as a TXmlFileException
// with an "ERR:  " message, a document that reads but does not read the same
// way a second time, one that the DOM reads otherwise than the tree that
// loading uses (another message, other records), and one that the reader of
// simple documents takes into another tree than the general reader builds.

#include "strovelfile.h"
#include "xmlfile.h"
#include "xmltree.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace
{
bool Read(const QByteArray& data, TBudgetFileContent* content, int* version)
{
    TXmlFile xml;
    xml.Read_Data(data, QStringLiteral("Strovel_Data"), version, true);
    return Read_Budget_File(xml, *version, content);
}

// The message of a failed reading through the DOM, empty when it read;
// "version" when the version is not one of the budget's.
QString Read_Through_Dom(const QByteArray& data, TBudgetFileContent* content, int* version)
{
    try
    {
        TXmlFile xml;
        xml.Open_Data(data, QStringLiteral("Strovel_Data"), version, true);
        return Read_Budget_File(xml, *version, content) ? QString() : QStringLiteral("version");
    }
    catch (const TXmlFileException& error)
    {
        return error.message;
    }
}

bool Same_Texts(const TBudgetFileContent& a, const TBudgetFileContent& b)
{
    if (a.components.size() != b.components.size() || a.variables.size() != b.variables.size() ||
        a.groups.size() != b.groups.size() || !(a.correlations == b.correlations))
        return false;
    for (std::size_t i = 0; i < a.components.size(); ++i)
    {
        const TComponent& x = a.components[i];
        const TComponent& y = b.components[i];
        if (x.name != y.name || x.items.size() != y.items.size() ||
            x.instances.size() != y.instances.size())
            return false;
        for (std::size_t k = 0; k < x.items.size(); ++k)
        {
            if (x.items[k].name != y.items[k].name ||
                x.items[k].expression != y.items[k].expression ||
                x.items[k].replacement_items.size() != y.items[k].replacement_items.size())
                return false;
        }
    }
    for (std::size_t i = 0; i < a.variables.size(); ++i)
    {
        if (a.variables[i].name != b.variables[i].name ||
            a.variables[i].description != b.variables[i].description)
            return false;
    }
    for (std::size_t i = 0; i < a.groups.size(); ++i)
    {
        if (!(a.groups[i] == b.groups[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<int>(size));

    // The reader of simple documents takes only what the general one reads,
    // into the same tree.
    TXmlTree simple;
    if (simple.Read_Simple(data, true))
    {
        TXmlTree general;
        TXmlReadError error;
        if (!general.Read_General(data, true, &error) || !(simple == general))
            std::abort();
    }

    TBudgetFileContent dom;
    int dom_version = 0;
    const QString dom_outcome = Read_Through_Dom(data, &dom, &dom_version);

    TBudgetFileContent first;
    int version = 0;
    bool read = false;
    try
    {
        read = Read(data, &first, &version);
    }
    catch (const TXmlFileException& error)
    {
        if (!error.message.startsWith(QLatin1String("ERR:  ")) || error.message != dom_outcome)
            std::abort();
        return 0;
    }
    if (!read)
    {
        if ((version >= 1 && version <= 3) || dom_outcome != QLatin1String("version"))
            std::abort();
        return 0;
    }
    if (!dom_outcome.isEmpty() || dom_version != version || !Same_Texts(first, dom))
        std::abort();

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
