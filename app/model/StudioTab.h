#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kx57 {

// The studio tab; its text form is the tab's title. allStudioTabs is tab-bar order.
enum class StudioTab { notebook, basic, graph, data, history };

inline constexpr std::array allStudioTabs{StudioTab::notebook, StudioTab::basic, StudioTab::graph, StudioTab::data,
                                   StudioTab::history};

std::string_view rawValue(StudioTab tab);
std::optional<StudioTab> parseStudioTab(std::string_view text);

} // namespace kx57
