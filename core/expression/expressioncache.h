#ifndef STROVEL_EXPRESSIONCACHE_H
#define STROVEL_EXPRESSIONCACHE_H

// Internal to the expression evaluator (core/expression*.cpp); users of
// TExpression include expression.h only.
//
// The compiled programs of an evaluator and what it keeps of them: a table
// per list of names met, holding the programs compiled under that list, the
// steps from list to list, and the bound in bytes on all of it with the
// sweeping that keeps to it. Results never depend on what is kept.

#include "expressiontokens.h"
#include "expressionvalue.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

namespace Expression_Internal
{

// An expression text compiled under one list of names.
struct TProgram
{
    QString prepared;
    std::vector<TToken> tokens;
    std::vector<int> variables; // distinct variables referenced by the tokens
    bool substitute = false;    // only a real substitution of the text gives the exact result
    unsigned int last_use = 0;  // the epoch of its last evaluation (see TProgramCache)
    // The last result of a program calculated over its tokens, and the
    // values of its variables then (one per entry of `variables`): the
    // calculation depends on nothing else, so the same values give this
    // result again without it. An export evaluates most items at every
    // length with the values of the length before.
    mutable std::vector<double> last_values;
    mutable double last_result = 0.0;
    mutable bool last_ok = false;
    mutable bool has_last = false;
};

// The texts are looked up at every evaluation, and Qt's hash of a string goes
// character by character; this one takes them eight bytes at a time.
struct TTextHash
{
    std::size_t operator()(const QString& text) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        std::size_t count = sizeof(QChar) * static_cast<std::size_t>(text.size());
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
        for (; count >= 8; count -= 8, bytes += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        if (count > 0)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, count);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return static_cast<std::size_t>(hash);
    }
};

using TPrograms = std::unordered_map<QString, TProgram, TTextHash>;

// Everything that depends on the list of (upper-cased) names only.
struct TNameTable
{
    quint64 id = 0;
    std::vector<QString> names;
    bool substitute_all = false;
    int last_value_like = -1;
    TPrograms programs;
    std::size_t bytes = 0;     // the names and the programs, as counted for the bound
    unsigned int last_use = 0; // the epoch it was last the current list in
};

// The most each evaluator keeps, in bytes (an estimate); the setting holds
// for every evaluator of the program.
std::size_t Cache_Bound();
void Set_Cache_Bound(std::size_t bytes);

// The programs of one evaluator under the lists of names it has gone
// through. The evaluator tells it of every change of its list of names and
// hands it the list (its slots) when it asks for a program.
class TProgramCache
{
public:
    TProgramCache() = default;
    TProgramCache(const TProgramCache& other) { *this = other; }
    TProgramCache& operator=(const TProgramCache& other);

    // The upper-case text of a variable's name, shared with the tables.
    QString Upper_Name(const QString& name);
    // The names have changed: a variable of a new name sits at `place`.
    void Name_Added(const QString& upper, int place);
    void Names_Cleared();

    // The program of `expression` under the names of `slots` (the list the
    // cache was last told of). A program that is not kept is made in
    // `uncached`, which must outlive the use of the result.
    const TProgram& Program(const QString& expression, const std::vector<TSlot>& slots,
                            TProgram* uncached)
    {
        TNameTable& table = Names(slots);
        Count_Evaluation();
        TRecent* recent_entry = Recent_Entry(expression);
        if (recent_entry && recent_entry->generation == recent_generation &&
            recent_entry->table_id == table.id &&
            recent_entry->text.constData() == expression.constData() &&
            recent_entry->text.size() == expression.size())
        {
            recent_entry->program->last_use = epoch;
            return *recent_entry->program;
        }
        const auto found = table.programs.find(expression);
        if (found == table.programs.end())
            return Compile_Program(expression, &table, uncached);
        found->second.last_use = epoch;
        if (recent_entry && &table != &transient)
            *recent_entry = TRecent{expression, &found->second, table.id, recent_generation};
        return found->second;
    }

    std::size_t Cached_Bytes() const { return cached_bytes; }
    unsigned long long Compiled_Count() const { return compiled; }

private:
    using TTableIterator = std::list<TNameTable>::iterator;

    // The programs found last, by the address of their text's characters.
    // The items of a budget hand over the very strings they keep, so most
    // look-ups end here, without hashing or comparing a text. An entry holds
    // its text, so no other text can come to those characters while it is
    // there (shared characters are never written in place).
    struct TRecent
    {
        QString text;
        TProgram* program = nullptr;
        quint64 table_id = 0;
        unsigned int generation = 0; // current while it is recent_generation
    };
    TRecent* Recent_Entry(const QString& expression)
    {
        if (recent.empty())
            return nullptr;
        const auto address = reinterpret_cast<std::uintptr_t>(expression.constData());
        const std::size_t slot =
            static_cast<std::size_t>((address >> 3) * 0x9E3779B97F4A7C15ull >> recent_shift);
        return &recent[slot];
    }
    // Sized to the programs kept; forgotten whenever a program is dropped.
    void Size_Recent();
    void Forget_Recent() { ++recent_generation; }
    using TStep = QPair<QString, int>; // upper-cased name, its place in the list

    TNameTable& Names(const std::vector<TSlot>& slots)
    {
        return names_changed ? Find_Names(slots) : *current;
    }
    TNameTable& Find_Names(const std::vector<TSlot>& slots);
    void Fill_Table(TNameTable* table, const std::vector<TSlot>& slots);
    const QHash<QString, int>& Lookup(const TNameTable& table);
    const TProgram& Compile_Program(const QString& expression, TNameTable* table,
                                    TProgram* uncached);

    // Counts an evaluation; a stretch this long without a new load of the
    // variables ends its epoch.
    void Count_Evaluation()
    {
        if (++evaluations_in_epoch >= (1u << 20))
            Next_Epoch();
    }
    void Next_Epoch()
    {
        ++epoch;
        evaluations_in_epoch = 0;
    }
    bool Recently_Used(unsigned int last_use) const { return last_use + 1 >= epoch; }

    bool Make_Room(std::size_t bytes);
    void Trim(std::size_t bound);
    void Sweep();
    void Drop_Table(TTableIterator table);

    bool names_changed = true;

    // The lists of names met so far. A report sets its user variables one
    // after another and an export does so again at every length, so a group
    // with many user variables goes through as many lists, in the same order
    // each time.
    std::list<TNameTable> tables;
    QHash<quint64, TTableIterator> tables_by_id;
    // The tables by their number of names, for a list met in no known order.
    std::unordered_map<size_t, std::vector<TTableIterator>> tables_by_size;
    // The list in use when the cache has no room for another one; nothing is
    // cached for it.
    TNameTable transient;
    TNameTable* current = nullptr; // valid while !names_changed
    quint64 next_id = 1;

    std::size_t cached_bytes = 0; // tables and programs, as counted for the bound
    std::size_t cached_programs = 0;
    unsigned long long compiled = 0;
    // texts and lists not kept since the last sweep, for want of room
    std::size_t refused = 0;
    // A run of evaluations under variables loaded afresh (an export length,
    // a report) is an epoch, and so is every long stretch of evaluations
    // without a new load. What a full cache has not used in this epoch or
    // the one before is what it may drop.
    unsigned int epoch = 1;
    unsigned int evaluations_in_epoch = 0;

    // Adding a name to a known list always gives the same list. Followed
    // from table to table, the list after a change is found without comparing
    // it name by name with the lists of its size, which with a list per user
    // variable would be quadratic in their number at every length.
    QHash<quint64, QHash<TStep, quint64>> steps; // table id (0: the empty list) -> next
    bool known = true;                           // the current names are those of table known_id
    quint64 known_id = 0;                        // 0: no names at all
    // one step from a known list not followed yet; learnt when its list is found
    bool pending = false;
    quint64 pending_from = 0;
    TStep pending_step;

    // upper name -> first variable in list order with it, for the table
    // `lookup_id` only: only compiling needs it, and one per list would make
    // the lists quadratic in memory.
    QHash<QString, int> lookup;
    quint64 lookup_id = 0;

    std::vector<TRecent> recent;
    unsigned int recent_shift = 64;
    unsigned int recent_generation = 1;

    // The upper-case names handed out before, so that the names of a list
    // set again after Clear_Variables share their text with the tables made
    // for them, and comparing a list with a table is mostly comparing pointers.
    QHash<QString, QString> upper_names;
};

} // namespace Expression_Internal

#endif
