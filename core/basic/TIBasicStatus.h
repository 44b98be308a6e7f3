#pragma once

#include <string>
#include <vector>

namespace kx57 {

// What a waiting program asks: Input, Prompt or a Menu (then `choices` holds
// the item texts and `variable` is empty).
struct TIBasicInput {
    std::string prompt;
    std::string variable;
    std::vector<std::string> choices;

    friend bool operator==(const TIBasicInput&, const TIBasicInput&) = default;
};

// The run status of the machine. `finished`: ended normally; `stopped`: broken
// off by the user or by a run-time error.
class TIBasicStatus {
public:
    enum class Kind { waitingForInput, running, paused, finished, stopped };

    static TIBasicStatus waitingForInput(TIBasicInput input) { return TIBasicStatus(Kind::waitingForInput, std::move(input)); }
    static TIBasicStatus running() { return TIBasicStatus(Kind::running); }
    static TIBasicStatus paused() { return TIBasicStatus(Kind::paused); }
    static TIBasicStatus finished() { return TIBasicStatus(Kind::finished); }
    static TIBasicStatus stopped() { return TIBasicStatus(Kind::stopped); }

    TIBasicStatus() = default; // running: a new machine starts so

    Kind kind() const { return kind_; }
    // Meaningful while waitingForInput; empty otherwise.
    const TIBasicInput& input() const { return input_; }
    // waitingForInput, running and paused are active.
    bool isActive() const { return kind_ == Kind::waitingForInput || kind_ == Kind::running || kind_ == Kind::paused; }

    friend bool operator==(const TIBasicStatus& a, const TIBasicStatus& b)
    {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::waitingForInput || a.input_ == b.input_);
    }

private:
    explicit TIBasicStatus(Kind kind, TIBasicInput input = {}) : kind_(kind), input_(std::move(input)) {}

    Kind kind_ = Kind::running;
    TIBasicInput input_;
};

} // namespace kx57
