/*
 * Converts studio tabs to their titles and back. Parsing compares the text with each title in
 * turn, so a match is exact and case-sensitive, and unknown text gives nullopt.
 */
#include "app/model/StudioTab.h"

namespace kx57 {

std::string_view rawValue(StudioTab tab)
{
    switch (tab) {
    case StudioTab::notebook: return "Python";
    case StudioTab::basic: return "TI-BASIC";
    case StudioTab::graph: return "Graph";
    case StudioTab::data: return "Data";
    case StudioTab::history: return "History";
    }
    return "Python";
}

std::optional<StudioTab> parseStudioTab(std::string_view text)
{
    for (auto tab : allStudioTabs)
        if (rawValue(tab) == text)
            return tab;
    return std::nullopt;
}

} // namespace kx57
