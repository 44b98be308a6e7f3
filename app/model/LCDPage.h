#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kx57 {

// The page shown on the calculator screen; its text form is the case name.
enum class LCDPage { home, graph, functions, window, table, mode, math, statistics, variables, programs, program };

inline constexpr std::array allLCDPages{LCDPage::home,      LCDPage::graph,      LCDPage::functions, LCDPage::window,
                                        LCDPage::table,     LCDPage::mode,       LCDPage::math,      LCDPage::statistics,
                                        LCDPage::variables, LCDPage::programs,   LCDPage::program};

std::string_view rawValue(LCDPage page);
std::optional<LCDPage> parseLCDPage(std::string_view text);

} // namespace kx57
