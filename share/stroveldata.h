#ifndef STROVEL_STROVELDATA_H
#define STROVEL_STROVELDATA_H

#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// The records of a budget. The words of the file and of the windows, and the
// names they have here:
// - component: an instrument, artefact or influence of the measurement, with
//   its items; its mode is Sum (the window's "Combined": one group entry, the
//   root sum of squares of its items) or Individual (one group entry per item);
// - item: one contributor of a component, an expression over the variables
//   giving its standard uncertainty, of one of four expression types
//   (constant or length dependent, linear or temperature);
// - identifier: one physical instance of a component (a serial number) with
//   its calibration dates, length and expansion coefficient; the records call
//   it an instance (`TComponent::instances`, `TComponentIdentifier`);
// - replacement item: an identifier's own expression for an item, or the
//   item's default one;
// - export hint: `TComponent::export_equipment`, "Export Equipment" in the
//   file, which marks the components whose identifiers the export lists.
// Lengths are in mm; expansion coefficients are held in mm/m/°C and shown and
// stored in µm/m/°C.

struct TReplacementItem
{
    QString identifier;
    QString expression;
    bool use_default = true;
};

// The readings a Type A item's standard uncertainty was worked out from, kept
// so that an assessor can see where its number came from. The readings are
// the texts as entered (each a number, in the unit of the item's expression);
// a pooled standard deviation from earlier data, when stated, takes the place
// of the readings' own s, with its own degrees of freedom.
struct TItemReadings
{
    QStringList values;
    QString pooled_standard_deviation;
    double pooled_degrees_of_freedom = 0.0;

    bool Is_Empty() const { return values.isEmpty(); }
};

bool operator==(const TItemReadings& a, const TItemReadings& b);

struct TComponentItem
{
    QString name;
    QString expression = QStringLiteral("0.0000");
    int distribution = 0;
    int expression_type = 0;
    int uncertainty_type = 1;
    double sensitivity = 1.0;
    std::vector<TReplacementItem> replacement_items;
    // The degrees of freedom of the item's standard uncertainty: infinite
    // when none is stated (a Type B contributor from known limits), or
    // stated as a relative reliability in per cent (0: none), which then
    // decides (nu = 1/2 (R/100)^-2).
    double degrees_of_freedom = std::numeric_limits<double>::infinity();
    double reliability_percent = 0.0;
    // empty unless the item was worked out from its readings
    TItemReadings readings;
};

struct TComponentIdentifier
{
    QString name;
    QString calibration_date;
    QString calibration_due_date;
    double length = 0.0;
    double expansion_coefficient = 0.0;
};

struct TComponent
{
    QString name;
    int mode = 0;
    double length = 0.0;
    double expansion_coefficient = 0.01;
    bool export_equipment = false;
    bool limit_uncertainty_length = false;
    std::vector<TComponentItem> items;
    std::vector<TComponentIdentifier> instances;
};

bool operator==(const TReplacementItem& a, const TReplacementItem& b);
bool operator==(const TComponentItem& a, const TComponentItem& b);
bool operator==(const TComponentIdentifier& a, const TComponentIdentifier& b);
bool operator==(const TComponent& a, const TComponent& b);

// The in-memory store of the budget's components, their items, identifiers and
// per-identifier replacement expressions. Records are values: readers return
// copies, updates take a whole record and find the stored one by name.
class TBudgetData
{
public:
    TBudgetData() = default;
    virtual ~TBudgetData() = default;
    TBudgetData(const TBudgetData&) = default;
    TBudgetData& operator=(const TBudgetData&) = default;

    // The components as stored, for calculations that read all of them
    // without copying; valid until the store is next changed.
    const std::vector<TComponent>& Components() const { return d_components; }
    int Component_Count() const;
    int Component_Index(const QString& name) const;
    QString Component_Name(int index) const;
    TComponent Component(int index) const;

    int Item_Count(int component_id) const;
    int Item_Index(int component_id, const QString& item_name) const;
    QString Item_Name(int component_id, int index) const;
    TComponentItem Item(int component_id, int index) const;
    TComponentItem Find_Item(const QString& component_name, const QString& item_name) const;

    int Instance_Count(int component_id) const;
    int Instance_Index(int component_id, const QString& identifier_name) const;
    QString Instance_Name(int component_id, int index) const;
    TComponentIdentifier Instance(int component_id, int index) const;

    bool Add_Component(const QString& name);
    bool Remove_Component(const QString& name);
    bool Rename_Component(const QString& old_name, const QString& new_name);
    void Update_Component(const TComponent& component);

    bool Add_Item(const QString& component_name, const QString& item_name);
    bool Remove_Items(const QString& component_name, const QStringList& item_names);
    bool Rename_Item(const QString& component_name, const QString& old_name,
                     const QString& new_name);
    void Update_Item(int component_id, const TComponentItem& item);

    bool Add_Instance(const QString& component_name, const QString& identifier_name);
    bool Remove_Instances(const QString& component_name, const QStringList& identifier_names);
    bool Rename_Instance(const QString& component_name, const QString& old_name,
                         const QString& new_name);
    void Update_Instance(int component_id, const TComponentIdentifier& identifier);

    // Removes every component (New, and loading into a fresh store).
    void Clear_Components();
    // Appends a whole component as it stands, for a reader restoring a stored
    // budget; no name checks (the reader decides what it accepts).
    void Append_Component(const TComponent& component);
    // Whole records by position, for an undo that puts back exactly what was
    // there: no name checks, the caller keeps the names unique. `index` may
    // equal Component_Count() when inserting.
    void Insert_Component(int index, const TComponent& component);
    void Replace_Component(int index, const TComponent& component);
    void Remove_Component_At(int index);

protected:
    // Lookups for the evaluation paths, which must not copy whole components:
    // null when nothing of that name exists. The pointers are valid until the
    // store is next changed.
    const TComponent* Find_Component(const QString& name) const;
    static const TComponentItem* Find_Component_Item(const TComponent& component,
                                                     const QString& item_name);
    static const TComponentIdentifier* Find_Identifier(const TComponent& component,
                                                       const QString& identifier_name);

    std::vector<TComponent> d_components;
};

#endif
