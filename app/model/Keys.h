#pragma once

#include "app/model/CalculatorKey.h"
#include "app/model/Direction.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The calculator's 46 keys as data, built once on first use.
namespace kx57::Keys {

const std::vector<CalculatorKey>& graph();              // 5 keys above the editing area
const std::vector<CalculatorKey>& editing();            // 6 keys beside the direction pad
const std::vector<std::vector<CalculatorKey>>& rows();  // 7 rows of 5
const std::vector<CalculatorKey>& all();                // graph, editing, then every row

// The key itself; all()[keyIndex(id)].
const CalculatorKey& key(KeyId id);

// For titles that come from outside (smoke tests, a command line): the key with
// that title, or nullptr when none has it.
const CalculatorKey* find(std::string_view title);
// The same, throwing std::out_of_range when none has it.
const CalculatorKey& key(std::string_view title);

// What a running program's getKey reads for an arrow; the arrows are no keys of the table.
constexpr std::int64_t getKeyCode(Direction direction)
{
    switch (direction) {
    case Direction::left: return 24;
    case Direction::up: return 25;
    case Direction::right: return 26;
    case Direction::down: return 34;
    }
    return 0;
}

} // namespace kx57::Keys
