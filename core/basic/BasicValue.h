#pragma once

#include <string>
#include <utility>

namespace kx57 {

// A TI-BASIC value: a number or a text.
class BasicValue {
public:
    enum class Kind { number, string };

    static BasicValue fromNumber(double value) { return BasicValue(value); }
    static BasicValue fromString(std::string text) { return BasicValue(std::move(text)); }

    Kind kind() const { return kind_; }
    bool isNumber() const { return kind_ == Kind::number; }
    bool isString() const { return kind_ == Kind::string; }

    // The float of a number; a text, an infinity or a NaN fails.
    double number() const;
    // The payloads as stored, without checks.
    double rawNumber() const { return number_; }
    const std::string& text() const { return text_; }

    // Texts compare by canonical equivalence; a number never equals a text.
    friend bool operator==(const BasicValue& a, const BasicValue& b);

private:
    explicit BasicValue(double value) : kind_(Kind::number), number_(value) {}
    explicit BasicValue(std::string text) : kind_(Kind::string), text_(std::move(text)) {}

    Kind kind_;
    double number_ = 0;
    std::string text_;
};

} // namespace kx57
