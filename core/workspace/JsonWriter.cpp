/*
 * Turns a JSON tree into text by walking it twice with the same code: once into a sink that only
 * adds up lengths, then into a string reserved to that length. Writer recurses through the
 * containers and passes strings and numbers to writeString and writeNumber, which use nothing of
 * the sink but its two put overloads. Both walks must emit the same pieces, so the output may
 * depend only on the value and the pretty flag. A value that cannot be encoded throws during the
 * counting walk, before the result is allocated.
 */
#include "core/workspace/JsonWriter.h"

#include "base/Unicode.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kx57::JsonWriter {

namespace {

using Json::Value;

// Sinks: one counts, one appends into storage reserved from the count.
struct Counter {
    std::size_t size = 0;
    void put(char) { ++size; }
    void put(std::string_view text) { size += text.size(); }
};

struct Appender {
    std::string& out;
    void put(char c) { out.push_back(c); }
    void put(std::string_view text) { out.append(text); }
};

bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x80; }

// Eight bytes at a time: true when none needs escaping or is non-ASCII.
bool plainWord(const char* bytes)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t x;
    // Copied rather than cast, because the position in the text need not be aligned for a 64-bit
    // read.
    std::memcpy(&x, bytes, sizeof x);
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // Subtracting 0x20 sets the top bit of a byte below it (0x0a becomes 0xea), and & ~x ignores
    // bytes whose top bit was already set. The XORs below turn a quote or backslash into a zero
    // byte, which hasZero finds in the same way. A borrow may wrongly flag the next higher byte,
    // but only when a lower one is truly flagged, so the answer for the whole word stays exact.
    const std::uint64_t below20 = (x - ones * 0x20) & ~x & highs;
    return ((x & highs) | below20 | hasZero(x ^ (ones * '"')) | hasZero(x ^ (ones * '\\'))) == 0;
}

// Copies unescaped stretches whole: `run` is the start of the bytes not yet emitted. For a"b, the
// quote at index 1 emits a and then \", run becomes 2, and the final put emits b.
template <class Sink>
void writeString(std::string_view text, Sink& out)
{
    out.put('"');
    std::size_t run = 0;
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (i + 8 <= text.size() && plainWord(text.data() + i))
            i += 8;
        // The word loop can end exactly at the end of the text, where text[i] would be out of
        // range.
        if (i == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (plain(c))
            continue;
        // Non-ASCII bytes stay in the run unescaped; the text is validated once after the loop,
        // and pure ASCII skips that scan.
        if (c >= 0x80) {
            ascii = false;
            continue;
        }
        out.put(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"': out.put("\\\""); break;
        case '\\': out.put("\\\\"); break;
        case '\b': out.put("\\b"); break;
        case '\f': out.put("\\f"); break;
        case '\n': out.put("\\n"); break;
        case '\r': out.put("\\r"); break;
        case '\t': out.put("\\t"); break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.put(std::string_view(escaped, sizeof escaped));
        }
        }
    }
    if (!ascii && !Unicode::isValidUtf8(text))
        throw Json::EncodeError("Cannot encode text that is not valid UTF-8.");
    out.put(text.substr(run));
    out.put('"');
}

// Integers keep their signed or unsigned 64-bit type, so large ones are not rounded through a
// double. The shortest form of a double takes at most 24 characters, which leaves room in the
// buffer for the ".0".
template <class Sink>
void writeNumber(const Value& value, Sink& out)
{
    char buffer[32];
    std::to_chars_result result{};
    switch (value.type()) {
    case Value::value_t::number_integer:
        result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>());
        break;
    case Value::value_t::number_unsigned:
        result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
        break;
    default: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            throw Json::EncodeError("Cannot encode a number that is not finite.");
        // Shortest text that reads back as the same double; ".0" keeps it
        // visibly a float.
        result = std::to_chars(buffer, buffer + sizeof buffer, d);
        // 2.0 comes out as "2" and becomes "2.0"; 1e+30 has an exponent and is left alone.
        if (!std::memchr(buffer, '.', result.ptr - buffer) && !std::memchr(buffer, 'e', result.ptr - buffer)) {
            *result.ptr++ = '.';
            *result.ptr++ = '0';
        }
    }
    }
    out.put(std::string_view(buffer, result.ptr - buffer));
}

template <class Sink>
class Writer {
public:
    Writer(Sink& out, bool pretty) : out_(out), pretty_(pretty) {}

    // `depth` is the level of the value itself: its members are indented one level deeper and its
    // closing bracket returns to `depth`. Empty containers return early, so they stay on one line
    // even in pretty form.
    void write(const Value& value, int depth)
    {
        switch (value.type()) {
        case Value::value_t::object: {
            if (value.empty()) {
                out_.put("{}");
                return;
            }
            out_.put('{');
            bool first = true;
            for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
                separator(first, depth + 1);
                writeString(key, out_);
                out_.put(pretty_ ? ": " : ":");
                write(member, depth + 1);
            }
            close(depth, '}');
            return;
        }
        case Value::value_t::array: {
            if (value.empty()) {
                out_.put("[]");
                return;
            }
            out_.put('[');
            bool first = true;
            for (const auto& element : value.get_ref<const Value::array_t&>()) {
                separator(first, depth + 1);
                write(element, depth + 1);
            }
            close(depth, ']');
            return;
        }
        case Value::value_t::string: writeString(value.get_ref<const std::string&>(), out_); return;
        case Value::value_t::boolean: out_.put(value.get<bool>() ? "true" : "false"); return;
        case Value::value_t::null: out_.put("null"); return;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float: writeNumber(value, out_); return;
        default: throw Json::EncodeError("Cannot encode a value that has no JSON text form.");
        }
    }

private:
    void indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            out_.put("  ");
    }

    // `first` belongs to the caller's loop, so each nested container keeps its own comma state.
    void separator(bool& first, int depth)
    {
        if (!first)
            out_.put(',');
        first = false;
        if (pretty_) {
            out_.put('\n');
            indent(depth);
        }
    }

    void close(int depth, char bracket)
    {
        if (pretty_) {
            out_.put('\n');
            indent(depth);
        }
        out_.put(bracket);
    }

    Sink& out_;
    bool pretty_;
};

template <class Sink>
void run(const Value& value, bool pretty, Sink& sink)
{
    Writer<Sink>(sink, pretty).write(value, 0);
}

std::string text(const Value& value, bool pretty)
{
    Counter counter;
    run(value, pretty, counter);
    std::string out;
    out.reserve(counter.size);
    Appender appender{out};
    run(value, pretty, appender);
    return out;
}

} // namespace

std::string compact(const Value& value) { return text(value, false); }

std::string pretty(const Value& value) { return text(value, true); }

// Runs the same counting walk as compact, so it throws for the same values.
std::size_t compactSize(const Value& value)
{
    Counter counter;
    run(value, false, counter);
    return counter.size;
}

} // namespace kx57::JsonWriter
