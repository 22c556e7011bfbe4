#include "expressioncache.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace Expression_Internal
{

namespace
{

// What the caches may hold in all, so that a stream of distinct or huge texts
// cannot grow them without limit. An export goes through every expression
// text of its group at every length, under one list of names per user
// variable, and each program it compiled must still be there at the next
// length: a cache smaller than that compiles nearly everything again. An
// export of 5000 components of 5 items needs some 20 MB; a bound of 256 MB
// leaves room for much larger budgets (or several of them in one session)
// while staying a small share of what the machine has.
constexpr std::size_t max_cached_bytes = std::size_t(256) << 20;
constexpr int max_cached_length = 4096;
constexpr int max_upper_names = 1 << 16;

std::atomic<std::size_t> cache_bound{max_cached_bytes};

// Exact equality, told at once for shared copies of one text.
bool Same_Text(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// What a cached program takes, roughly: its hash node, its key (counted as a
// copy of its own) and what its members hold.
std::size_t Program_Bytes(const QString& expression, const TProgram& program)
{
    constexpr std::size_t string_header = 32;
    constexpr std::size_t hash_node = 64; // with its share of the bucket array
    return hash_node + sizeof(TProgram) + 2 * string_header +
           2 * static_cast<std::size_t>(expression.size() + program.prepared.size()) +
           program.tokens.capacity() * sizeof(TToken) +
           program.variables.capacity() * (sizeof(int) + sizeof(double));
}

std::size_t Table_Bytes(const TNameTable& table)
{
    return sizeof(TNameTable) + table.names.capacity() * sizeof(QString);
}

bool Value_Like(const QString& upper)
{
    // characters that the written text of some value can contain
    for (const QChar c : upper)
    {
        const ushort u = c.unicode();
        if (!Is_Number_Char(u) && u != '-' && u != '(' && u != ')' && u != 'n' && u != 'a' &&
            u != 'i' && u != 'f')
            return false;
    }
    return true;
}

TProgram Compile(const QString& expression, const TNameTable& table,
                 const QHash<QString, int>& lookup)
{
    TProgram program;
    program.prepared = Prepare(expression);
    if (table.substitute_all)
    {
        program.substitute = true;
        return program;
    }
    const bool exact = Tokenize(program.prepared, &lookup, &program.tokens, &program.variables);
    // a name that digits can match must not come after a variable written into the text
    const bool value_like_later =
        std::any_of(program.variables.begin(), program.variables.end(),
                    [&](int variable) { return variable < table.last_value_like; });
    program.substitute = !exact || value_like_later;
    if (program.substitute)
        program.tokens.clear();
    // kept for as long as the program is: no room reserved beyond its own
    program.tokens.shrink_to_fit();
    program.variables.shrink_to_fit();
    if (!program.substitute)
        program.last_values.reserve(program.variables.size());
    return program;
}

} // namespace

std::size_t Cache_Bound()
{
    return cache_bound.load(std::memory_order_relaxed);
}

void Set_Cache_Bound(std::size_t bytes)
{
    cache_bound.store(bytes, std::memory_order_relaxed);
}

TProgramCache& TProgramCache::operator=(const TProgramCache& other)
{
    if (this == &other)
        return *this;
    names_changed = other.names_changed;
    tables = other.tables;
    transient = other.transient;
    next_id = other.next_id;
    cached_bytes = other.cached_bytes;
    cached_programs = other.cached_programs;
    compiled = other.compiled;
    refused = other.refused;
    epoch = other.epoch;
    evaluations_in_epoch = other.evaluations_in_epoch;
    steps = other.steps;
    known = other.known;
    known_id = other.known_id;
    pending = other.pending;
    pending_from = other.pending_from;
    pending_step = other.pending_step;
    lookup = other.lookup;
    lookup_id = other.lookup_id;
    upper_names = other.upper_names;
    // they point into the other's tables
    recent.clear();
    recent_shift = 64;
    recent_generation = 1;
    Size_Recent();

    // the iterators and the current table point into this copy's own lists
    tables_by_size.clear();
    tables_by_id.clear();
    for (auto table = tables.begin(); table != tables.end(); ++table)
    {
        tables_by_size[table->names.size()].push_back(table);
        tables_by_id.insert(table->id, table);
    }
    current = nullptr;
    if (other.current == &other.transient)
        current = &transient;
    else if (other.current)
        current = &*tables_by_id.value(other.current->id);
    return *this;
}

QString TProgramCache::Upper_Name(const QString& name)
{
    const auto known_name = upper_names.constFind(name);
    if (known_name != upper_names.constEnd())
        return *known_name;
    if (upper_names.size() >= max_upper_names)
        upper_names.clear();
    const QString upper = name.toUpper();
    upper_names.insert(name, upper);
    return upper;
}

void TProgramCache::Drop_Table(TTableIterator table)
{
    std::vector<TTableIterator>& same_size = tables_by_size[table->names.size()];
    same_size.erase(std::find(same_size.begin(), same_size.end(), table));
    tables_by_id.remove(table->id);
    steps.remove(table->id); // steps into it fail their look-up by id
    cached_bytes -= table->bytes;
    cached_programs -= static_cast<std::size_t>(table->programs.size());
    tables.erase(table);
    Forget_Recent();
}

void TProgramCache::Size_Recent()
{
    // twice the programs kept, within 1024 and 65536 entries
    std::size_t size = 1024;
    while (size < 2 * cached_programs && size < (std::size_t{1} << 16))
        size *= 2;
    if (size <= recent.size())
        return;
    recent.assign(size, TRecent());
    unsigned int bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    recent_shift = 64 - bits;
}

void TProgramCache::Name_Added(const QString& upper, int place)
{
    names_changed = true;
    const TStep step(upper, place);
    if (known)
    {
        const auto from = steps.constFind(known_id);
        if (from != steps.constEnd())
        {
            const auto next = from->constFind(step);
            if (next != from->constEnd() && tables_by_id.contains(*next))
            {
                known_id = *next;
                pending = false;
                return;
            }
        }
        pending = true;
        pending_from = known_id;
        pending_step = step;
        known = false;
        return;
    }
    pending = false;
}

void TProgramCache::Names_Cleared()
{
    names_changed = true;
    known = true;
    known_id = 0;
    pending = false;
    Next_Epoch();
}

TNameTable& TProgramCache::Find_Names(const std::vector<TSlot>& slots)
{
    names_changed = false;

    TTableIterator found = tables.end();
    if (known && known_id != 0)
        found = tables_by_id.value(known_id, tables.end());
    if (found == tables.end())
    {
        for (const TTableIterator& table : tables_by_size[slots.size()])
        {
            bool same = true;
            for (size_t i = 0; same && i < slots.size(); ++i)
                same = Same_Text(table->names[i], slots[i].upper);
            if (same)
            {
                found = table;
                break;
            }
        }
    }
    if (found == tables.end())
    {
        const std::size_t bytes = sizeof(TNameTable) + slots.size() * sizeof(QString);
        if (Make_Room(bytes))
        {
            tables.emplace_back();
            found = std::prev(tables.end());
            Fill_Table(&*found, slots);
            cached_bytes += found->bytes;
            tables_by_size[slots.size()].push_back(found);
            tables_by_id.insert(found->id, found);
        }
    }

    TNameTable* table = nullptr;
    if (found == tables.end())
    {
        Fill_Table(&transient, slots);
        table = &transient;
    }
    else
    {
        table = &*found;
        // learnt only while the list the step was taken from is still kept
        if (pending && (pending_from == 0 || tables_by_id.contains(pending_from)))
            steps[pending_from].insert(pending_step, table->id);
    }
    table->last_use = epoch;
    pending = false;
    known = true;
    known_id = table->id;
    current = table;
    return *table;
}

void TProgramCache::Fill_Table(TNameTable* table, const std::vector<TSlot>& slots)
{
    *table = TNameTable();
    table->id = next_id++;
    table->names.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const TSlot& slot = slots[i];
        table->names.push_back(slot.upper);
        if (slot.never_matches)
            continue;
        if (Value_Like(slot.upper))
            table->last_value_like = static_cast<int>(i);
        if (!std::all_of(slot.upper.begin(), slot.upper.end(), Is_Word_Char))
            table->substitute_all = true;
    }
    table->bytes = Table_Bytes(*table);
}

const QHash<QString, int>& TProgramCache::Lookup(const TNameTable& table)
{
    if (lookup_id == table.id)
        return lookup;
    lookup.clear();
    for (size_t i = 0; i < table.names.size(); ++i)
    {
        const QString& upper = table.names[i];
        if (upper.isEmpty() || !std::all_of(upper.begin(), upper.end(), Is_Word_Char))
            continue;
        if (!lookup.contains(upper))
            lookup.insert(upper, static_cast<int>(i));
    }
    lookup_id = table.id;
    return lookup;
}

const TProgram& TProgramCache::Compile_Program(const QString& expression, TNameTable* table,
                                               TProgram* uncached)
{
    *uncached = Compile(expression, *table, Lookup(*table));
    ++compiled;
    const std::size_t bytes = Program_Bytes(expression, *uncached);
    if (table != &transient && expression.size() <= max_cached_length && Make_Room(bytes))
    {
        table->bytes += bytes;
        cached_bytes += bytes;
        ++cached_programs;
        uncached->last_use = epoch;
        TProgram& kept = table->programs.emplace(expression, std::move(*uncached)).first->second;
        Size_Recent();
        if (TRecent* entry = Recent_Entry(expression))
            *entry = TRecent{expression, &kept, table->id, recent_generation};
        return kept;
    }
    return *uncached;
}

// Room for `bytes` more; false when what needs it is better not kept.
//
// What a full cache keeps stays: an export uses its texts round and round
// (item after item, length after length), and dropping the oldest would drop
// each just before its next use. Now and then, once a quarter of what is kept
// has been refused, what has not been used in this epoch or the last goes, so
// that texts and lists no longer in use make room.
bool TProgramCache::Make_Room(std::size_t bytes)
{
    const std::size_t bound = cache_bound.load(std::memory_order_relaxed);
    if (cached_bytes > bound)
        Trim(bound); // the bound was lowered
    if (cached_bytes + bytes <= bound)
        return true;
    if (++refused < std::max<std::size_t>(64, (cached_programs + tables.size()) / 4))
        return false;
    refused = 0;
    Sweep();
    return cached_bytes + bytes <= bound;
}

// Down to the bound whatever was used: other lists first, then the current
// one's programs.
void TProgramCache::Trim(std::size_t bound)
{
    for (auto table = tables.begin(); table != tables.end() && cached_bytes > bound;)
    {
        const auto next = std::next(table);
        if (&*table != current)
            Drop_Table(table);
        table = next;
    }
    if (!current || current == &transient)
        return;
    for (auto program = current->programs.begin();
         program != current->programs.end() && cached_bytes > bound;)
    {
        const std::size_t program_bytes = Program_Bytes(program->first, program->second);
        current->bytes -= program_bytes;
        cached_bytes -= program_bytes;
        --cached_programs;
        program = current->programs.erase(program);
        Forget_Recent();
    }
}

void TProgramCache::Sweep()
{
    for (auto table = tables.begin(); table != tables.end();)
    {
        const auto next = std::next(table);
        if (!Recently_Used(table->last_use) && &*table != current)
        {
            Drop_Table(table);
            table = next;
            continue;
        }
        for (auto program = table->programs.begin(); program != table->programs.end();)
        {
            if (Recently_Used(program->second.last_use))
            {
                ++program;
                continue;
            }
            const std::size_t program_bytes = Program_Bytes(program->first, program->second);
            table->bytes -= program_bytes;
            cached_bytes -= program_bytes;
            --cached_programs;
            program = table->programs.erase(program);
            Forget_Recent();
        }
        table = next;
    }
}

} // namespace Expression_Internal
