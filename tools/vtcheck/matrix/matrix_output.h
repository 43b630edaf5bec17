// The matrix printed: a table for a terminal, JSON for scripts, and one page
// that needs nothing but itself.
#pragma once

#include <windows.h>

#include <string>

#include "engine/run_context.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// Machines down, product states across, in blocks that fit width columns; the
// findings first and a legend last.
std::string RenderMatrixText(const CMatrix& matrix, size_t width = 79);

std::string RenderMatrixJson(const CMatrix& matrix, UINT codePage);

// One HTML page, its style inline, loading nothing: the findings, then the
// matrix as a coloured table whose cells name their sections (their reasons
// on hover), then every section and every failure in words, for print.
std::string RenderMatrixHtml(const CMatrix& matrix, UINT codePage);

// A line for standard error when the page at path is written into the
// update's folder (or below it), which ships whole; empty when it is not.
std::string PagePlaceWarning(const std::string& path, const vt::CRunContext& context);

// The letter a cell shows: N, R, '.', F, or G for a gap.
char CellLetter(const CMatrixCell& cell);

// What a cell shows: its letter and, when any apply, its sections' names, cut
// with '+' to at most width characters.
std::string CellText(const CMatrix& matrix, const CMatrixCell& cell, size_t width);

// The device of a column, short: "MDL VT-420@USB"; empty for none.
std::string DeviceText(const CProductState& state);

} // namespace vtcheck
