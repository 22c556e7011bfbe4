// The budget file: writing and reading the Strovel_Data XML format.

#include "strovelfile.h"

#include "conformance.h"
#include "correlations.h"
#include "coverage.h"
#include "precondition.h"
#include "readings.h"
#include "reservedvariables.h"

#include <QDate>
#include <QDomElement>
#include <QPair>
#include <QSet>

#include <new>

namespace
{

// Turns a budget into an XML document and back. Saving starts the document, attaches one section
// after another under its root, then writes it to disk; loading checks the version and reads the
// sections into a local TBudgetFileContent, which replaces the open budget once the whole file has
// been accepted. The reading functions are templates, so the same rules apply to both kinds of
// element tree. They report bad content by throwing TXmlFileException, which Load_Budget turns
// into last_error and a false result. An element name or unit changed on the writing side has to
// be changed on the reading side too.
const QString identification = QStringLiteral("Strovel_Data");
// New files carry this version. Raising it also needs a branch in Read_Budget_File, or the program
// would refuse the files it has just written.
const int written_version = 3;

// ---------------------------------------------------------------- writing

class TBudgetWriter
{
public:
    // Keeps a reference and not a copy, so the file object must outlive the writer. The section
    // methods attach to xml.root_element, so New_Document has to run before they are called.
    explicit TBudgetWriter(TXmlFile& file) : xml(file) {}

    // A QDomElement is a handle to a shared node, so a const parent can still be given children.
    // The returned handle is used in the same way to fill in the new element.
    QDomElement Element(const QDomElement& parent, const QString& name)
    {
        return xml.Create_Element(parent, name);
    }
    void Text(const QDomElement& parent, const QString& name, const QString& text)
    {
        xml.Append_Data(xml.Create_Element(parent, name), text);
    }
    // The precision is chosen by each caller to suit the quantity, for instance 6 for lengths and
    // 2 for expansion coefficients. A value whose exact text matters goes through Text with its
    // own formatting function instead.
    void Number(const QDomElement& parent, const QString& name, double value, int precision)
    {
        xml.Append_Data(xml.Create_Element(parent, name), value, precision);
    }

    void Component(const QDomElement& parent, const TComponent& component);
    void Readings(const QDomElement& parent, const TItemReadings& readings);
    void Variables(const std::vector<TVariable>& variables);
    void Groups(const std::vector<TReportGroup>& groups);
    void Tolerance(const QDomElement& parent, const TReportGroup& group);
    void Correlations(const std::vector<TCorrelation>& correlations);
    void User_Input(const TUserInput& input_data);

private:
    TXmlFile& xml;
};

// Writes the component's own fields, then its identifiers, then its items with their replacements.
// Enumerations and flags go out as the names TBudget gives them, and Read_Component and Read_Item
// turn those names back through the matching TBudget functions. Renaming one of them therefore
// affects files that already exist.
void TBudgetWriter::Component(const QDomElement& parent, const TComponent& component)
{
    const QDomElement element = Element(parent, QStringLiteral("Component"));
    Text(element, QStringLiteral("Name"), component.name);
    Text(element, QStringLiteral("Mode"), TBudget::Mode_Name(component.mode));
    Text(element, QStringLiteral("Export_Equipment"),
         TBudget::Flag_Name(component.export_equipment));
    Text(element, QStringLiteral("Limit_Uncertainty_Length"),
         TBudget::Flag_Name(component.limit_uncertainty_length));
    Number(element, QStringLiteral("Length"), component.length, 6);
    // The coefficient is held per mm in memory and stored in µm in the file. Read_Component
    // applies the opposite conversion; if just one of the two were dropped, the value would change
    // with every save and load.
    Number(element, QStringLiteral("Expansion_Coefficient"),
           Expansion_Um_From_Mm(component.expansion_coefficient), 2);

    // The container is written even when there are no instances, because the reader asks for it
    // without marking it as optional. Component_Items and Replacement_Items are treated the same
    // way.
    const QDomElement identifiers = Element(element, QStringLiteral("Identifiers"));
    for (const TComponentIdentifier& instance : component.instances)
    {
        const QDomElement identifier = Element(identifiers, QStringLiteral("Identifier"));
        Text(identifier, QStringLiteral("Name"), instance.name);
        Text(identifier, QStringLiteral("Calibration_Date"), instance.calibration_date);
        Text(identifier, QStringLiteral("Calibration_Due_Date"), instance.calibration_due_date);
        Number(identifier, QStringLiteral("Length"), instance.length, 6);
        Number(identifier, QStringLiteral("Expansion_Coefficient"),
               Expansion_Um_From_Mm(instance.expansion_coefficient), 2);
    }

    const QDomElement items = Element(element, QStringLiteral("Component_Items"));
    for (const TComponentItem& item : component.items)
    {
        const QDomElement item_element = Element(items, QStringLiteral("Item"));
        Text(item_element, QStringLiteral("Name"), item.name);
        Text(item_element, QStringLiteral("Expression"), item.expression);
        Text(item_element, QStringLiteral("Distribution"),
             TBudget::Distribution_Name(item.distribution));
        Text(item_element, QStringLiteral("Expression_Type"),
             TBudget::Expression_Type_Name(item.expression_type));
        Text(item_element, QStringLiteral("Uncertainty_Type"),
             TBudget::Uncertainty_Type_Name(item.uncertainty_type));
        Number(item_element, QStringLiteral("Sensitivity"), item.sensitivity, 6);
        // Written only when stated, so that a budget without them is the
        // file it always was; readers that do not know them pass over them.
        const QString degrees_of_freedom = Degrees_Of_Freedom_Text(item.degrees_of_freedom);
        // An empty text stands for "not stated". Leaving the element out lets the reader keep the
        // item's default, whereas an empty element would be handed to Parse_Degrees_Of_Freedom as
        // a value.
        if (!degrees_of_freedom.isEmpty())
            Text(item_element, QStringLiteral("Degrees_Of_Freedom"), degrees_of_freedom);
        const QString reliability = Reliability_Text(item.reliability_percent);
        if (!reliability.isEmpty())
            Text(item_element, QStringLiteral("Reliability"), reliability);
        if (!item.readings.Is_Empty())
            Readings(item_element, item.readings);

        // Replacement entries use the same tag, Item, as the component items around them. They are
        // told apart by their container alone, so the reader must look for them under
        // Replacement_Items.
        const QDomElement replacements = Element(item_element, QStringLiteral("Replacement_Items"));
        for (const TReplacementItem& replacement : item.replacement_items)
        {
            const QDomElement replacement_element = Element(replacements, QStringLiteral("Item"));
            Text(replacement_element, QStringLiteral("Identifier"), replacement.identifier);
            Text(replacement_element, QStringLiteral("Expression"), replacement.expression);
            Text(replacement_element, QStringLiteral("Use_Default_Expression"),
                 TBudget::Flag_Name(replacement.use_default));
        }
    }
}

// The readings as they were entered, so that they load back as the same texts.
void TBudgetWriter::Readings(const QDomElement& parent, const TItemReadings& readings)
{
    const QDomElement element = Element(parent, QStringLiteral("Readings"));
    for (const QString& value : readings.values)
        Text(element, QStringLiteral("Reading"), value);
    // The pooled deviation decides for both pooled elements: without it neither is written, with
    // it both are. Read_Readings refuses one without the other, so they must stay together here.
    if (readings.pooled_standard_deviation.isEmpty())
        return;
    Text(element, QStringLiteral("Pooled_Standard_Deviation"), readings.pooled_standard_deviation);
    Text(element, QStringLiteral("Pooled_Degrees_Of_Freedom"),
         Degrees_Of_Freedom_Text(readings.pooled_degrees_of_freedom));
}

// Stores the name and description only. The calculated value and the list row belong to the
// session, and Read_Root sets them to 0.0 and -1 on loading.
void TBudgetWriter::Variables(const std::vector<TVariable>& variables)
{
    const QDomElement element = Element(xml.root_element, QStringLiteral("Variables"));
    for (const TVariable& variable : variables)
    {
        const QDomElement variable_element = Element(element, QStringLiteral("Variable"));
        Text(variable_element, QStringLiteral("Name"), variable.name);
        Text(variable_element, QStringLiteral("Description"), variable.description);
    }
}

// Groups and their items are written in list order, and For_Each_Child reads them in document
// order, so the order survives a save and load.
void TBudgetWriter::Groups(const std::vector<TReportGroup>& groups)
{
    const QDomElement element = Element(xml.root_element, QStringLiteral("Report_Groups"));
    for (const TReportGroup& group : groups)
    {
        const QDomElement group_element = Element(element, QStringLiteral("Group"));
        Text(group_element, QStringLiteral("Name"), group.name);
        const QDomElement items = Element(group_element, QStringLiteral("Items"));
        for (const QString& item : group.items)
            Text(items, QStringLiteral("Item"), item);
        // Written only when stated, so that a budget without one is the file
        // it always was; readers that do not know it pass over it.
        if (group.has_tolerance)
            Tolerance(group_element, group);
    }
}

// The two limits are written by Tolerance_File_Text and not by Number, and read back by
// Parse_Tolerance, so the format belongs to that pair of functions. The rule is stored by name,
// which keeps the file independent of the numeric values of TDecisionRule.
void TBudgetWriter::Tolerance(const QDomElement& parent, const TReportGroup& group)
{
    const QDomElement element = Element(parent, QStringLiteral("Tolerance"));
    Text(element, QStringLiteral("Constant"), Tolerance_File_Text(group.tolerance_constant));
    Text(element, QStringLiteral("Per_Metre"), Tolerance_File_Text(group.tolerance_per_metre));
    Text(element, QStringLiteral("Decision_Rule"), Decision_Rule_File_Name(group.decision_rule));
}

// Writes the container even for an empty list, so the caller decides whether the section appears
// at all. Each pair keeps the order in which it is held; Read_Correlations treats both orders as
// the same pair.
void TBudgetWriter::Correlations(const std::vector<TCorrelation>& correlations)
{
    const QDomElement element = Element(xml.root_element, QStringLiteral("Correlations"));
    for (const TCorrelation& correlation : correlations)
    {
        const QDomElement entry = Element(element, QStringLiteral("Correlation"));
        Text(entry, QStringLiteral("First"), correlation.first);
        Text(entry, QStringLiteral("Second"), correlation.second);
        Text(entry, QStringLiteral("Coefficient"),
             Correlation_Coefficient_Text(correlation.coefficient));
    }
}

// The machine's expansion coefficient is written just as it is held, without the unit conversion
// that components and identifiers get. Read_Root likewise reads it unconverted, so the two must be
// changed together.
void TBudgetWriter::User_Input(const TUserInput& input_data)
{
    const QDomElement element = Element(xml.root_element, QStringLiteral("User_Input"));
    Number(element, QStringLiteral("Machine_Expansion_Coefficient"),
           input_data.machine_expansion_coefficient, 2);
    Number(element, QStringLiteral("Machine_Scale"), input_data.machine_scale, 6);
    Number(element, QStringLiteral("Temperature_Minimum"), input_data.temperature_minimum, 2);
    Number(element, QStringLiteral("Temperature_Maximum"), input_data.temperature_maximum, 2);
    Number(element, QStringLiteral("Temperature_Gradient"), input_data.temperature_gradient, 2);
    // kept for the readers of older programs; the range always starts at zero
    Number(element, QStringLiteral("Report_Start"), 0.0, 3);
    Number(element, QStringLiteral("Report_Increment"), input_data.report_increment, 3);
    Number(element, QStringLiteral("Report_End"), input_data.report_end, 3);
}

// ---------------------------------------------------------------- reading

// The readers take the elements of either form of an opened document: the
// read-only tree that loading uses, or the DOM.
bool Is_Null(const TXmlElement& element)
{
    // Gives both element types one spelling for the null test, as their own methods are named
    // differently. The overloads must stand ahead of the templates that call them, so that the
    // name is found when those are compiled.
    return element.Is_Null();
}

bool Is_Null(const QDomElement& element)
{
    return element.isNull();
}

// Set text_optional for a field that may rightly be empty, such as an expression or a description.
// The child is looked up here without being marked optional; a field that may be missing
// altogether is fetched by the callers themselves and tested with Is_Null.
template <typename TElement>
QString Read_Text(const TElement& parent, const QString& name, bool text_optional = false)
{
    return TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(parent, name), text_optional);
}

template <typename TElement> double Read_Number(const TElement& parent, const QString& name)
{
    return Read_Text(parent, name).toDouble();
}

// The children of parent named name, in order.
template <typename TElement, typename TRead>
void For_Each_Child(const TElement& parent, const QString& name, TRead read)
{
    // With no matching child the first lookup is null and read is never called. The next sibling
    // is looked up from child after read has returned, so read must leave the element in its
    // place. An exception thrown by read ends the walk and passes to the caller.
    for (TElement child = TXmlFile::Get_Child_Element(parent, name, true); !Is_Null(child);
         child = TXmlFile::Get_Next_Element(child, name, true))
        read(child);
}

template <typename TElement> TComponentIdentifier Read_Identifier(const TElement& element)
{
    TComponentIdentifier identifier;
    identifier.name = Read_Text(element, QStringLiteral("Name"));
    identifier.calibration_date = Read_Text(element, QStringLiteral("Calibration_Date"));
    identifier.calibration_due_date = Read_Text(element, QStringLiteral("Calibration_Due_Date"));
    identifier.length = Read_Number(element, QStringLiteral("Length"));
    // Undoes the conversion made on writing, so the rest of the program sees the coefficient per
    // mm.
    identifier.expansion_coefficient =
        Expansion_Mm_From_Um(Read_Number(element, QStringLiteral("Expansion_Coefficient")));
    return identifier;
}

// The optional degrees of freedom and reliability of an item. A value the
// item page would refuse is refused here too: read as a number like the
// other fields, it would silently change the coverage factor.
template <typename TElement>
void Read_Degrees_Of_Freedom(const TElement& element, TComponentItem* item)
{
    // Both messages quote item->name, so the name must have been read before this function is
    // called.
    QString error;
    const TElement degrees_of_freedom =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Degrees_Of_Freedom"), true);
    if (!Is_Null(degrees_of_freedom) &&
        !Parse_Degrees_Of_Freedom(TXmlFile::Get_Node_Text(degrees_of_freedom),
                                  &item->degrees_of_freedom, &error))
        throw TXmlFileException(
            QStringLiteral("ERR:  Degrees_Of_Freedom of item '%1': %2").arg(item->name, error));

    const TElement reliability =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Reliability"), true);
    // Parse_Reliability also delivers the degrees of freedom that follow from the percentage. They
    // are received here just to complete the call and are then dropped; the item stores the
    // percentage, which is what the writer puts back into the file.
    double reliability_degrees_of_freedom = 0.0;
    if (!Is_Null(reliability) &&
        !Parse_Reliability(TXmlFile::Get_Node_Text(reliability), &reliability_degrees_of_freedom,
                           &error, &item->reliability_percent))
        throw TXmlFileException(
            QStringLiteral("ERR:  Reliability of item '%1': %2").arg(item->name, error));
}

// The optional readings of an item. Readings the item page would refuse are
// refused here too: they would stand in the file as the source of a number
// they cannot give.
template <typename TElement> void Read_Readings(const TElement& element, TComponentItem* item)
{
    const TElement readings =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Readings"), true);
    if (Is_Null(readings))
        return;
    // The readings are collected in a local object and reach the item in the last statement, after
    // the pooled values and the summary have passed. Any refusal before that leaves item->readings
    // as it was.
    TItemReadings result;
    For_Each_Child(readings, QStringLiteral("Reading"),
                   [&result](const TElement& child)
                   { result.values.append(TXmlFile::Get_Node_Text(child).trimmed()); });
    const TElement pooled =
        TXmlFile::Get_Child_Element(readings, QStringLiteral("Pooled_Standard_Deviation"), true);
    const TElement pooled_degrees_of_freedom =
        TXmlFile::Get_Child_Element(readings, QStringLiteral("Pooled_Degrees_Of_Freedom"), true);
    QString error;
    // One pooled element is enough to enter the check. A missing element is turned into an empty
    // text, so missing and blank are refused alike. With a deviation of "0.4" and no degrees of
    // freedom, nu_text is empty, Parse_Pooled is not called and error stays empty, which selects
    // the built-in message; if Parse_Pooled itself fails, its own text is shown.
    if (!Is_Null(pooled) || !Is_Null(pooled_degrees_of_freedom))
    {
        const QString s_text = Is_Null(pooled) ? QString() : TXmlFile::Get_Node_Text(pooled, true);
        const QString nu_text = Is_Null(pooled_degrees_of_freedom)
                                    ? QString()
                                    : TXmlFile::Get_Node_Text(pooled_degrees_of_freedom, true);
        // both or neither: an s_p without its nu cannot be told from a slip
        if (s_text.trimmed().isEmpty() || nu_text.trimmed().isEmpty() ||
            !Parse_Pooled(s_text, nu_text, &result.pooled_standard_deviation,
                          &result.pooled_degrees_of_freedom, &error))
            throw TXmlFileException(
                QStringLiteral("ERR:  Readings of item '%1': %2")
                    .arg(item->name, error.isEmpty()
                                         ? QStringLiteral("the pooled standard deviation and "
                                                          "its degrees of freedom go together.")
                                         : error));
    }
    // The summary is calculated for its verdict alone: if the readings cannot be summarised, the
    // file is refused. The figures are discarded and not compared with the item's stored
    // expression.
    TReadingsSummary summary;
    if (!Summarise_Readings(result, &summary, &error))
        throw TXmlFileException(
            QStringLiteral("ERR:  Readings of item '%1': %2").arg(item->name, error));
    item->readings = result;
}

// The optional tolerance of a group. A value the Report Groups page would
// refuse is refused here too: read as a number like the other fields, a
// typing slip in the file would silently accept or reject results.
template <typename TElement> void Read_Tolerance(const TElement& element, TReportGroup* group)
{
    const TElement tolerance =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Tolerance"), true);
    if (Is_Null(tolerance))
        return;
    const QString constant = Read_Text(tolerance, QStringLiteral("Constant"));
    const QString per_metre = Read_Text(tolerance, QStringLiteral("Per_Metre"));
    // Whether the group has a tolerance is decided by Parse_Tolerance from the two texts, not by
    // the mere presence of the element.
    bool has_tolerance = false;
    TTolerance read;
    QString error;
    if (!Parse_Tolerance(constant, per_metre, &has_tolerance, &read, &error))
        throw TXmlFileException(
            QStringLiteral("ERR:  Tolerance of report group '%1': %2").arg(group->name, error));
    // A tolerance without a Decision_Rule element is judged by simple acceptance. A rule that is
    // present but unknown is an error and does not fall back to this default, since another rule
    // could change which results are accepted.
    int rule = DECISION_SIMPLE_ACCEPTANCE;
    const TElement rule_element =
        TXmlFile::Get_Child_Element(tolerance, QStringLiteral("Decision_Rule"), true);
    if (!Is_Null(rule_element))
    {
        const QString rule_text = TXmlFile::Get_Node_Text(rule_element);
        if (!Decision_Rule_From_File_Name(rule_text, &rule))
            throw TXmlFileException(
                QStringLiteral("ERR:  Decision_Rule of report group '%1': '%2' is none of '%3', "
                               "'%4' and '%5'.")
                    .arg(group->name, rule_text,
                         Decision_Rule_File_Name(DECISION_SIMPLE_ACCEPTANCE),
                         Decision_Rule_File_Name(DECISION_GUARD_BAND),
                         Decision_Rule_File_Name(DECISION_SPECIFIC_RISK)));
    }
    // The group is changed only after the last check that can throw, so it never holds a new
    // tolerance together with an old rule.
    group->has_tolerance = has_tolerance;
    group->tolerance_constant = read.constant;
    group->tolerance_per_metre = read.per_metre;
    group->decision_rule = rule;
}

// The optional correlations. An entry the Report Groups page would refuse is
// refused here too: a coefficient outside -1..1, or a second one for a pair,
// would give a Uc that no stated budget has.
template <typename TElement>
void Read_Correlations(const TElement& root, std::vector<TCorrelation>* correlations)
{
    const TElement element =
        TXmlFile::Get_Child_Element(root, QStringLiteral("Correlations"), true);
    if (Is_Null(element))
        return;
    // Holds the pairs met so far, each with its names in sorted order, for finding repeated pairs
    // whichever way round they are written.
    QSet<QPair<QString, QString>> pairs;
    For_Each_Child(
        element, QStringLiteral("Correlation"),
        [&](const TElement& child)
        {
            TCorrelation entry;
            entry.first = Read_Text(child, QStringLiteral("First"));
            entry.second = Read_Text(child, QStringLiteral("Second"));
            const QString text = Read_Text(child, QStringLiteral("Coefficient"));
            // All three places are filled by a single arg call. Item names are free text and may
            // contain something like "%3"; chained calls would put the reason into the name, while
            // the single call leaves the inserted texts alone.
            const QString where = QStringLiteral("ERR:  Correlation of '%1' and '%2': %3");
            if (entry.first.trimmed().isEmpty() || entry.second.trimmed().isEmpty())
                throw TXmlFileException(where.arg(entry.first, entry.second,
                                                  QStringLiteral("an entry must name two items.")));
            // The names are compared exactly as read, so case and spaces count. They are not
            // looked up among the components here.
            if (entry.first == entry.second)
                throw TXmlFileException(
                    where.arg(entry.first, entry.second,
                              QStringLiteral("an item cannot be correlated with itself.")));
            QString error;
            if (!Parse_Correlation_Coefficient(text, &entry.coefficient, &error))
                throw TXmlFileException(where.arg(entry.first, entry.second, error));
            // The smaller name goes first in the key. An entry for "B" and "A" gives the key (A,
            // B); a later one for "A" and "B" gives the same key and is refused, even if its
            // coefficient is equal. The stored entry keeps the order used in the file.
            const QPair<QString, QString> pair = entry.first < entry.second
                                                     ? qMakePair(entry.first, entry.second)
                                                     : qMakePair(entry.second, entry.first);
            if (pairs.contains(pair))
                throw TXmlFileException(
                    where.arg(entry.first, entry.second,
                              QStringLiteral("the pair has a coefficient already.")));
            pairs.insert(pair);
            correlations->push_back(entry);
        });
}

template <typename TElement> TComponentItem Read_Item(const TElement& element)
{
    TComponentItem item;
    item.name = Read_Text(element, QStringLiteral("Name"));
    // An expression emptied on the item page is saved as an empty element and
    // must load back as the empty expression it was.
    item.expression = Read_Text(element, QStringLiteral("Expression"), true);
    item.distribution = TBudget::Distribution(Read_Text(element, QStringLiteral("Distribution")));
    item.expression_type =
        TBudget::Expression_Type(Read_Text(element, QStringLiteral("Expression_Type")));
    item.uncertainty_type =
        TBudget::Uncertainty_Type(Read_Text(element, QStringLiteral("Uncertainty_Type")));
    item.sensitivity = Read_Number(element, QStringLiteral("Sensitivity"));
    // Comes after the name, which its error messages quote; the same holds for the readings below.
    Read_Degrees_Of_Freedom(element, &item);
    Read_Readings(element, &item);

    const TElement replacements =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Replacement_Items"));
    For_Each_Child(replacements, QStringLiteral("Item"),
                   [&item](const TElement& child)
                   {
                       TReplacementItem replacement;
                       replacement.identifier = Read_Text(child, QStringLiteral("Identifier"));
                       replacement.expression =
                           Read_Text(child, QStringLiteral("Expression"), true);
                       replacement.use_default = TBudget::Flag(
                           Read_Text(child, QStringLiteral("Use_Default_Expression")));
                       // Appended in file order and without a check for two replacements that name
                       // the same identifier.
                       item.replacement_items.push_back(replacement);
                   });
    return item;
}

// Reads the fields the writer's Component method puts out, looking each one up by name. Errors in
// any identifier or item pass straight through, so one bad entry refuses the whole file.
template <typename TElement> TComponent Read_Component(const TElement& element)
{
    TComponent component;
    component.name = Read_Text(element, QStringLiteral("Name"));
    component.mode = TBudget::Mode(Read_Text(element, QStringLiteral("Mode")));
    component.export_equipment =
        TBudget::Flag(Read_Text(element, QStringLiteral("Export_Equipment")));
    component.limit_uncertainty_length =
        TBudget::Flag(Read_Text(element, QStringLiteral("Limit_Uncertainty_Length")));
    component.length = Read_Number(element, QStringLiteral("Length"));
    component.expansion_coefficient =
        Expansion_Mm_From_Um(Read_Number(element, QStringLiteral("Expansion_Coefficient")));

    const TElement identifiers =
        TXmlFile::Get_Child_Element(element, QStringLiteral("Identifiers"));
    For_Each_Child(identifiers, QStringLiteral("Identifier"),
                   [&component](const TElement& child)
                   { component.instances.push_back(Read_Identifier(child)); });

    const TElement items = TXmlFile::Get_Child_Element(element, QStringLiteral("Component_Items"));
    For_Each_Child(items, QStringLiteral("Item"),
                   [&component](const TElement& child)
                   { component.items.push_back(Read_Item(child)); });
    return component;
}

// Versions 1, 2 and 3 differ only in the temperature gradient, which came with 3.
template <typename TElement>
void Read_Root(const TElement& root, bool has_temperature_gradient, TBudgetFileContent* content)
{
    // The lists are appended to, not replaced, so content must come in empty. Each section is
    // found by its name, so the sequence in which the writer puts them out is not relied on here.
    const TElement components = TXmlFile::Get_Child_Element(root, QStringLiteral("Components"));
    For_Each_Child(components, QStringLiteral("Component"),
                   [content](const TElement& child)
                   { content->components.push_back(Read_Component(child)); });

    const TElement variables = TXmlFile::Get_Child_Element(root, QStringLiteral("Variables"));
    For_Each_Child(variables, QStringLiteral("Variable"),
                   [content](const TElement& child)
                   {
                       TVariable variable;
                       variable.name = Read_Text(child, QStringLiteral("Name"));
                       variable.description = Read_Text(child, QStringLiteral("Description"), true);
                       variable.list_row = -1;
                       variable.value = 0.0;
                       content->variables.push_back(variable);
                   });

    const TElement groups = TXmlFile::Get_Child_Element(root, QStringLiteral("Report_Groups"));
    For_Each_Child(groups, QStringLiteral("Group"),
                   [content](const TElement& child)
                   {
                       TReportGroup group;
                       group.name = Read_Text(child, QStringLiteral("Name"));
                       const TElement items =
                           TXmlFile::Get_Child_Element(child, QStringLiteral("Items"));
                       For_Each_Child(items, QStringLiteral("Item"),
                                      [&group](const TElement& item)
                                      { group.items.append(TXmlFile::Get_Node_Text(item)); });
                       // Needs the group's name for its messages, so it follows the reading of the
                       // name. The group is copied into the list after this, once it is complete.
                       Read_Tolerance(child, &group);
                       content->groups.push_back(group);
                   });

    Read_Correlations(root, &content->correlations);

    const TElement input = TXmlFile::Get_Child_Element(root, QStringLiteral("User_Input"));
    TUserInput& input_data = content->input_data;
    input_data.machine_expansion_coefficient =
        Read_Number(input, QStringLiteral("Machine_Expansion_Coefficient"));
    input_data.machine_scale = Read_Number(input, QStringLiteral("Machine_Scale"));
    input_data.temperature_minimum = Read_Number(input, QStringLiteral("Temperature_Minimum"));
    input_data.temperature_maximum = Read_Number(input, QStringLiteral("Temperature_Maximum"));
    // Files of versions 1 and 2 are not asked for the element, so its absence there is no error;
    // the gradient is set to zero for them below.
    if (has_temperature_gradient)
        input_data.temperature_gradient =
            Read_Number(input, QStringLiteral("Temperature_Gradient"));
    input_data.report_increment = Read_Number(input, QStringLiteral("Report_Increment"));
    input_data.report_end = Read_Number(input, QStringLiteral("Report_End"));
    if (!has_temperature_gradient)
        input_data.temperature_gradient = 0.0;
}

void Read_File(const TXmlFile& xml, bool has_temperature_gradient, TBudgetFileContent* content)
{
    // A file opened as the read-only tree has a root there, and that one is used. Otherwise the
    // DOM root is read by the same template, so both forms give the same content and the same
    // errors.
    if (!xml.Root().Is_Null())
        Read_Root(xml.Root(), has_temperature_gradient, content);
    else
        Read_Root(xml.root_element, has_temperature_gradient, content);
}

} // namespace

// False means just one thing, an unsupported version, and content is then untouched. Faults in the
// data itself arrive as TXmlFileException, possibly with content partly filled, so a caller should
// pass an object it can throw away.
bool Read_Budget_File(const TXmlFile& xml, int version, TBudgetFileContent* content)
{
    STROVEL_REQUIRE(content != nullptr);
    if (version == 1 || version == 2)
        Read_File(xml, false, content);
    else if (version == 3)
        Read_File(xml, true, content);
    else
        return false;
    return true;
}

void Write_Budget_File(TXmlFile& xml, const std::vector<TComponent>& components,
                       const std::vector<TVariable>& variables,
                       const std::vector<TReportGroup>& groups, const TUserInput& input_data,
                       const std::vector<TCorrelation>& correlations)
{
    // Must come first, since every section below is attached to the root element of the new
    // document.
    xml.New_Document(identification, written_version);
    // The attribute takes the current day, so saving an unchanged budget on another day gives a
    // different file. The reading code here does not use it.
    xml.Set_Attribute(xml.root_element, QStringLiteral("File_Revision"),
                      QDate::currentDate().toString(QStringLiteral("MMM dd yyyy")));

    TBudgetWriter writer(xml);
    const QDomElement components_element =
        writer.Element(xml.root_element, QStringLiteral("Components"));
    for (const TComponent& component : components)
        writer.Component(components_element, component);
    writer.Variables(variables);
    writer.Groups(groups);
    // only when there are any: a budget without them is the file it always was
    if (!correlations.empty())
        writer.Correlations(correlations);
    writer.User_Input(input_data);
}

bool TBudget::Save_Budget(const QString& file_name, const std::vector<TVariable>& variables,
                          const std::vector<TReportGroup>& groups, const TUserInput& input_data,
                          const std::vector<TCorrelation>& correlations)
{
    // Cleared before anything can fail, so that a failed save does not leave the note of an
    // earlier one standing.
    last_note.clear();
    try
    {
        TXmlFile xml;
        xml.file_name = file_name;
        Write_Budget_File(xml, d_components, variables, groups, input_data, correlations);
        xml.Save_File(false);
        // Fetched after the save, as the note describes how the file came to be written.
        last_note = xml.Save_Note();
    }
    catch (const TXmlFileException& error)
    {
        last_error = error.message;
        return false;
    }
    catch (const std::bad_alloc&)
    {
        // the budget stays in memory as it was, so it can still be saved
        // once memory is free again
        last_error = QStringLiteral("ERR:  Cannot write file '%1'.  Reason: there is not "
                                    "enough memory to write it")
                         .arg(file_name);
        return false;
    }
    return true;
}

bool TBudget::Load_Budget(const QString& file_name, std::vector<TVariable>* variables,
                          std::vector<TReportGroup>* groups, TUserInput* input_data,
                          std::vector<TCorrelation>* correlations)
{
    STROVEL_REQUIRE(variables != nullptr);
    STROVEL_REQUIRE(groups != nullptr);
    STROVEL_REQUIRE(input_data != nullptr);

    // Everything is read into this local object first. If the file is refused halfway, through an
    // exception or an unsupported version, the object is discarded and neither the open budget nor
    // the caller's lists have changed.
    TBudgetFileContent content;
    try
    {
        TXmlFile xml;
        xml.file_name = file_name;
        int version = 0;
        // Passes the expected identification and receives the file's version number, which decides
        // below how the content is read.
        xml.Read_File(identification, &version, true);

        if (!Read_Budget_File(xml, version, &content))
        {
            last_error = QStringLiteral("Strovel_Data file version not supported");
            return false;
        }
    }
    catch (const TXmlFileException& error)
    {
        last_error = error.message;
        return false;
    }
    catch (const std::bad_alloc&)
    {
        // A budget too large for memory must not end the program and take
        // the unsaved work of the open budget with it.
        last_error =
            QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: there is not enough memory "
                           "to read it")
                .arg(file_name);
        return false;
    }

    // From here on nothing can fail: the vectors are swapped, which allocates nothing, and the
    // user input is a plain struct of numbers. The budget is therefore replaced as a whole or not
    // at all. The old data moves into content and is released on return.
    d_components.swap(content.components);
    variables->swap(content.variables);
    groups->swap(content.groups);
    *input_data = content.input_data;
    // Correlations were read and checked in any case. A caller that passes no list gets the rest
    // of the budget without being told that the file held some.
    if (correlations)
        correlations->swap(content.correlations);
    return true;
}
