#pragma once

#include "app/model/CalculatorKey.h"

#include <string_view>
#include <vector>

// The calculator's 46 keys as data, built once on first use.
namespace kx57::Keys {

const std::vector<CalculatorKey>& graph();              // 5 keys above the editing area
const std::vector<CalculatorKey>& editing();            // 6 keys beside the direction pad
const std::vector<std::vector<CalculatorKey>>& rows();  // 7 rows of 5
const std::vector<CalculatorKey>& all();                // graph, editing, then every row

// The first key of all() with that title; throws std::out_of_range when none has it.
const CalculatorKey& key(std::string_view title);

} // namespace kx57::Keys
