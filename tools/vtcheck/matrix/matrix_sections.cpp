/*
 * Wraps an entry section for the matrix, storing with it what FindCutValue finds in it.
 */
#include "tools/vtcheck/matrix/matrix_sections.h"

#include "engine/decide/section_plan.h"

namespace vtcheck {

CMatrixSection DescribeSection(const vt::CEntrySection& entry)
{
    CMatrixSection section;
    section.entry = entry;
    section.unreadable = vt::FindCutValue(entry);
    return section;
}

} // namespace vtcheck
