#pragma once

#include "base/Json.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a document where it lies, for files whose size matters: the whole
// text is checked once, then a value is a position in it, and strings are
// unescaped (or Base64 decoded) straight into the record being filled. It
// takes the same documents as parse(), gives the same values and the same
// errors under the same paths; nothing is copied into a tree first.
namespace kx57::Json {

// The checked text a document's values lie in.
struct Text {
    // Long strings, in order, so that passing over one again costs nothing:
    // most of a workspace file is a few long Base64 texts, which reading
    // records passes over once for every level of the records around them.
    struct Span {
        const char* open; // the opening quote
        const char* past; // just past the closing quote
    };
    static constexpr std::ptrdiff_t longString = 256;
    const char* end = nullptr;
    std::vector<Span> longStrings;
};

class Node {
public:
    enum class Kind { null, boolean, number, string, array, object };

    Node() = default;
    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

private:
    friend class Document;
    friend class Elements;
    friend class Members;
    friend struct NodeAccess;
    Node(const char* at, const Text* text) : at_(at), text_(text) {}
    const char* at_ = nullptr; // the value's first character
    const Text* text_ = nullptr;
};

// A checked document. Text that the quick check does not take (a byte order
// mark, a number past the 64-bit integers, nesting past maximumDepth, ...)
// is read by parse(), which gives the exact refusal, or whose reading is
// written out again and read instead. Keeps a view of `bytes`: they must
// outlive the document.
class Document {
public:
    explicit Document(std::string_view bytes);
    // A tree, read as it would be once written out.
    static Document ofTree(const Value& value);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Node root() const { return root_; }

private:
    struct Owned {};
    Document(Owned, std::string text);
    void open(std::string_view text);
    std::string rewritten_;
    Text text_;
    Node root_;
};

// An array's elements in order.
class Elements {
public:
    Elements(Node array, const Path& path); // expectArray
    bool next(Node& element);

private:
    const Text* text_;
    const char* p_;
};

// The members an object's record reads, found in one pass over the object; a
// repeated key keeps its last value, and keys not asked for are passed over.
class Members {
public:
    Members(Node object, std::initializer_list<std::string_view> keys, const Path& path); // expectObject
    // Fails when the member is missing or null, under path / key.
    Node required(std::string_view key) const;
    // Missing and null both give nothing.
    std::optional<Node> optional(std::string_view key) const;

private:
    static constexpr std::size_t capacity = 8;
    const Node* find(std::string_view key) const;
    std::string_view keys_[capacity];
    Node values_[capacity];
    std::size_t count_ = 0;
    Path path_;
};

// Every member of an object as the tree would hold it: ordered by key, a
// repeated key once with its last value.
template <class Visit>
void forEachMember(Node object, const Path& path, Visit visit);

void expectObject(Node value, const Path& path);
void expectArray(Node value, const Path& path);
std::string readString(Node value, const Path& path);
double readDouble(Node value, const Path& path); // integers accepted
std::int64_t readInt64(Node value, const Path& path); // whole numbers in range only
bool readBool(Node value, const Path& path);
Uuid readUuid(Node value, const Path& path); // either letter case
Date readDate(Node value, const Path& path);
Bytes readBase64(Node value, const Path& path);

namespace detail {
// The words of "expected X, found Y" texts, shared with the tree's readers.
std::string_view describe(Node::Kind kind);
// A number as the tree stores it: without a minus sign as unsigned.
struct Number {
    enum class Kind { signedInteger, unsignedInteger, floating } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};
double toDouble(const Number& number);
std::int64_t toInt64(const Number& number, const Path& path);

struct KeyedNode {
    std::string key;
    Node value;
};
std::vector<KeyedNode> sortedMembers(Node object, const Path& path);
} // namespace detail

template <class Visit>
void forEachMember(Node object, const Path& path, Visit visit)
{
    for (const auto& member : detail::sortedMembers(object, path))
        visit(member.key, member.value);
}

} // namespace kx57::Json
