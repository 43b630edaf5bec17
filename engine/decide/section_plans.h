// The plans of a run's entry sections, in the order they are applied, every one
// decided before the first copy. A control file may hold a section for each
// model and system a tool knows of, most of them skipped on any one machine: a
// skipped section keeps only why (one text for every section skipped for the
// same reason), the others their whole plan (and so does a skipped one with
// keys nothing reads, which the record names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/decide/plan.h"

namespace vt {

class CSectionPlans {
public:
    CSectionPlans() = default;
    // For a caller that has the plans already in a vector.
    explicit CSectionPlans(std::vector<CSectionPlan> plans);

    // The next section's plan.
    void Add(CSectionPlan plan);

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }

    // Section i's plan: the one kept, or a skipped section's as it was decided
    // (without the values it was read with).
    CSectionPlan At(size_t i) const;
    // The plan kept whole for section i; null for a skipped section.
    const CSectionPlan* Whole(size_t i) const;
    CSectionPlan* Whole(size_t i);
    // Section i's name, whichever way it is kept.
    std::string Name(size_t i) const;

    // The reasons sections are skipped for, each once, numbered in the order
    // each first came: its words, and how many sections it skips.
    size_t SkipReasons() const { return m_reasonOrder.size(); }
    const std::string& SkipReasonText(size_t reason) const { return m_reasonOrder[reason]->first; }
    size_t SkipReasonCount(size_t reason) const { return m_reasonOrder[reason]->second.count; }
    // The reason section i is skipped for; npos when it is kept whole.
    size_t SkipReasonOf(size_t i) const;
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Walks the plans in order. A plan kept whole is the plan itself; a skipped
    // section's is made as the walk reaches it and lasts until the next step,
    // so that a change to it changes nothing kept.
    template <typename Plans, typename Plan>
    class CIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CSectionPlan;
        using difference_type = std::ptrdiff_t;
        using pointer = Plan*;
        using reference = Plan&;

        CIterator(Plans* plans, size_t index) : m_plans(plans), m_index(index) {}
        reference operator*()
        {
            if (Plan* whole = m_plans->Whole(m_index))
                return *whole;
            m_made = m_plans->At(m_index);
            return m_made;
        }
        pointer operator->() { return &**this; }
        CIterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const CIterator& other) const { return m_index == other.m_index; }
        bool operator!=(const CIterator& other) const { return m_index != other.m_index; }

    private:
        Plans* m_plans;
        size_t m_index;
        CSectionPlan m_made;
    };
    using iterator = CIterator<CSectionPlans, CSectionPlan>;
    using const_iterator = CIterator<const CSectionPlans, const CSectionPlan>;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // Bit set: an index into m_reasonOrder; clear: an index into m_whole.
    static constexpr uint32_t kSkippedBit = 0x80000000u;

    std::vector<uint32_t> m_slots;
    std::vector<CSectionPlan> m_whole;
    struct CReason {
        uint32_t number = 0;  // its place in m_reasonOrder
        size_t count = 0;
    };
    using CReasons = std::unordered_map<std::string, CReason>;
    // Each reason once, its words the key; m_reasonOrder points into the
    // nodes, which stay where they are as the map grows.
    CReasons m_reasons;
    std::vector<const CReasons::value_type*> m_reasonOrder;
};

} // namespace vt
