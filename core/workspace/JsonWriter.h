#pragma once

#include "base/Json.h"

#include <cstddef>
#include <string>

// Writes JSON documents of any size with keys sorted (byte order) and exactly
// one allocation for the result: the size is measured first, so a 16 MB
// document never costs more than its own bytes plus the tree. Strings that
// need no escaping, such as Base64 plots, are copied in runs. Refuses
// non-finite numbers and text that is not UTF-8 with Json::EncodeError, as
// Json::dumpCompact does.
namespace kx57::JsonWriter {

std::string compact(const Json::Value& value);
std::string pretty(const Json::Value& value); // two-space indent, one member per line

// compact(value).size(), without building the text.
std::size_t compactSize(const Json::Value& value);

} // namespace kx57::JsonWriter
