#pragma once

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Error.h"
#include "base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// One strict JSON reader and a checked writer for every file and protocol
// record: required members present and not null, exact JSON types (a number is
// never a string and a string never a number), integers accepted for doubles,
// integer fields never truncated or wrapped. Errors name the path of the
// offending value, e.g. "cells[3].id: expected a UUID string".
namespace kx57::Json {

using Value = nlohmann::json;

// A document could not be decoded; the text says what was wrong and where.
class DecodeError : public Error {
public:
    using Error::Error;
};

// A value could not be encoded (a non-finite number, text that is not UTF-8).
class EncodeError : public Error {
public:
    using Error::Error;
};

// Deeper nesting than any document of this system needs is refused while
// parsing, before it can cost memory or stack.
constexpr int maximumDepth = 64;

// Parses a whole document. Invalid JSON, invalid UTF-8, numbers out of the
// double range and nesting past maximumDepth fail with DecodeError.
Value parse(std::string_view bytes);

// Encoders. Keys are sorted (nlohmann's object storage is a std::map). Both
// refuse NaN and infinities, which the library would silently write as null.
std::string dumpCompact(const Value& value);
std::string dumpPretty(const Value& value);

// A position inside a document being read, for error texts.
class Path {
public:
    Path() = default;
    explicit Path(std::string text) : text_(std::move(text)) {}
    Path operator/(std::string_view key) const;
    Path operator[](std::size_t index) const;
    const std::string& text() const { return text_; }
    [[noreturn]] void fail(std::string_view what) const;

private:
    std::string text_;
};

// Member access on an object. `required` fails when the member is missing or
// null; `optional` gives nullptr for both.
const Value& required(const Value& object, std::string_view key, const Path& path);
const Value* optional(const Value& object, std::string_view key);

void expectObject(const Value& value, const Path& path);
void expectArray(const Value& value, const Path& path);

std::string readString(const Value& value, const Path& path);
double readDouble(const Value& value, const Path& path); // integers accepted
std::int64_t readInt64(const Value& value, const Path& path); // whole numbers in range only
bool readBool(const Value& value, const Path& path);
Uuid readUuid(const Value& value, const Path& path); // either letter case
Date readDate(const Value& value, const Path& path);
Bytes readBase64(const Value& value, const Path& path);

// Writers for the same value forms.
Value writeDouble(double value, const Path& path); // EncodeError when not finite
Value writeUuid(const Uuid& id);
Value writeDate(const Date& date, const Path& path);
Value writeBase64(const Bytes& bytes);

} // namespace kx57::Json
