#pragma once

#include "app/model/CalculatorKey.h"
#include "app/model/Direction.h"

#include <optional>
#include <string>
#include <string_view>

namespace kx57 {

class AppModel;

// The key road: each layer (plain, 2nd, ALPHA, a running program) acts on the
// key's identity or on the texts the key table gives it. It keeps nothing of
// its own: the fields it sets are the model's, and it lives for one key.
class KeyRoad {
public:
    explicit KeyRoad(AppModel& model) : model_(model) {}

    void press(const CalculatorKey& key);
    void arrow(Direction direction);
    // A running program's keys and input.
    bool routeBasicKey(const CalculatorKey& key);
    void basicArrow(Direction direction);
    void appendBasicInput(std::string_view text);
    void submitBasicInput(std::optional<std::string> text);

private:
    void pressPlain(const CalculatorKey& key);
    bool pressSecond(const CalculatorKey& key);
    // 2nd and ALPHA arm and disarm each other; false for every other key.
    bool toggleLayer(KeyId id);
    // The text the armed ALPHA or 2nd layer inserts for the key, if it gives one.
    std::optional<std::string_view> layerText(const CalculatorKey& key) const;

    AppModel& model_;
};

} // namespace kx57
