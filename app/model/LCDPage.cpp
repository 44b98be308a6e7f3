/*
 * Turns pages into their text names and back; parsing reuses the naming switch, so the two
 * directions cannot drift apart.
 */
#include "app/model/LCDPage.h"

namespace kx57 {

std::string_view rawValue(LCDPage page)
{
    switch (page) {
    case LCDPage::home: return "home";
    case LCDPage::graph: return "graph";
    case LCDPage::functions: return "functions";
    case LCDPage::window: return "window";
    case LCDPage::table: return "table";
    case LCDPage::mode: return "mode";
    case LCDPage::math: return "math";
    case LCDPage::statistics: return "statistics";
    case LCDPage::variables: return "variables";
    case LCDPage::programs: return "programs";
    case LCDPage::program: return "program";
    }
    // Reached only by a value outside the enum, which then reads as home.
    return "home";
}

std::optional<LCDPage> parseLCDPage(std::string_view text)
{
    // The match is exact, and a page left out of allLCDPages could not be parsed.
    for (auto page : allLCDPages)
        if (rawValue(page) == text)
            return page;
    return std::nullopt;
}

} // namespace kx57
