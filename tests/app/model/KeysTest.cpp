/*
 * Pins the constant tables behind the calculator's keys, pages and studio tabs, and the text
 * conversions and error type that go with them. The key tests agree on a single order, that of
 * Keys::all(): the expected rows, the key codes and the KeyId indices are all matched to it by
 * position. Changing the order or adding a key therefore means updating those tables together.
 */
#include "app/model/EntryText.h"
#include "app/model/Keys.h"
#include "app/model/LCDPage.h"
#include "app/model/StudioTab.h"
#include "app/model/UIError.h"

#include <gtest/gtest.h>

#include <set>

namespace kx57 {
namespace {

TEST(Keys, ListsHaveTheirShape)
{
    // The total is the sum of the parts checked below: 5 graph keys, 6 editing keys and 7 rows of
    // 5, so 5 + 6 + 35 = 46.
    ASSERT_EQ(Keys::all().size(), 46u);
    EXPECT_EQ(Keys::all().front().title, "Y=");
    EXPECT_EQ(Keys::all().back().title, "ENTER");
    EXPECT_EQ(Keys::graph().size(), 5u);
    EXPECT_EQ(Keys::editing().size(), 6u);
    ASSERT_EQ(Keys::rows().size(), 7u);
    for (const auto& row : Keys::rows())
        EXPECT_EQ(row.size(), 5u);
    // all() is graph, editing, then the rows in order.
    std::vector<std::string> expected;
    for (const auto& k : Keys::graph())
        expected.push_back(k.title);
    for (const auto& k : Keys::editing())
        expected.push_back(k.title);
    for (const auto& row : Keys::rows())
        for (const auto& k : row)
            expected.push_back(k.title);
    std::vector<std::string> titles;
    for (const auto& k : Keys::all())
        titles.push_back(k.title);
    EXPECT_EQ(titles, expected);
}

// Titles serve as ids and lookup keys, so a duplicate would make one key unreachable by title.
TEST(Keys, TitlesAndShortcutsAreUniqueAndShortcutsNonEmpty)
{
    std::set<std::string> titles, shortcuts;
    for (const auto& k : Keys::all()) {
        // insert reports false when the value is already in the set, which is how a duplicate
        // shows up.
        EXPECT_TRUE(titles.insert(k.title).second) << k.title;
        EXPECT_FALSE(k.shortcut.empty()) << k.title;
        EXPECT_TRUE(shortcuts.insert(k.shortcut).second) << k.shortcut;
        EXPECT_EQ(k.id(), k.title);
    }
}

TEST(Keys, EveryKeyExactly)
{
    // One expected key. An empty label is a real value that must match, while a null input or
    // alternate means the key has none.
    struct Row {
        const char* title;
        const char* second;
        const char* alpha;
        const char* input; // nullptr: absent
        // What the key inserts after 2nd, as opposed to second, which is only the label. SIN, for
        // example, inserts asin( there.
        const char* alternate;
        const char* shortcut;
    };
    // Rows are compared by index, so they must stand in the order of Keys::all().
    const Row table[] = {
        {"Y=", "STAT PLOT", "", nullptr, nullptr, "Y"},
        {"WINDOW", "TBLSET", "", nullptr, nullptr, "W"},
        {"ZOOM", "FORMAT", "", nullptr, nullptr, "F3"},
        {"TRACE", "CALC", "", nullptr, nullptr, "T"},
        {"GRAPH", "TABLE", "", nullptr, nullptr, "G"},
        {"2nd", "", "", nullptr, nullptr, "F2"},
        {"MODE", "QUIT", "", nullptr, nullptr, "M"},
        {"DEL", "INS", "", nullptr, nullptr, "\xE2\x8C\xAB"},
        {"ALPHA", "A-LOCK", "", nullptr, nullptr, "A"},
        {"X,T,\xCE\xB8,n", "LINK", "", "X", nullptr, "X"},
        {"STAT", "LIST", "", nullptr, nullptr, "E"},
        {"MATH", "TEST", "A", nullptr, nullptr, "H"},
        {"MATRX", "ANGLE", "B", nullptr, nullptr, "J"},
        {"PRGM", "DRAW", "C", nullptr, nullptr, "P"},
        {"VARS", "Y-VARS", "", nullptr, nullptr, "V"},
        {"CLEAR", "", "", nullptr, nullptr, "esc"},
        {"x\xE2\x81\xBB\xC2\xB9", "x\xE2\x88\x9A", "D", "^(-1)", " nRoot ", "I"},
        {"SIN", "SIN\xE2\x81\xBB\xC2\xB9", "E", "sin(", "asin(", "F5"},
        {"COS", "COS\xE2\x81\xBB\xC2\xB9", "F", "cos(", "acos(", "C"},
        {"TAN", "TAN\xE2\x81\xBB\xC2\xB9", "G", "tan(", "atan(", "D"},
        {"^", "\xCF\x80", "H", "^", "\xCF\x80", "^"},
        {"x\xC2\xB2", "\xE2\x88\x9A", "I", "^2", "sqrt(", "F4"},
        {",", "EE", "J", ",", "E", ","},
        {"(", "{", "K", "(", "(", "("},
        {")", "}", "L", ")", ")", ")"},
        {"\xC3\xB7", "e", "M", "/", "e", "/"},
        {"LOG", "10\xCB\xA3", "N", "log(", "10^(", "L"},
        {"7", "u", "O", "7", nullptr, "7"},
        {"8", "v", "P", "8", nullptr, "8"},
        {"9", "w", "Q", "9", nullptr, "9"},
        {"\xC3\x97", "[", "R", "*", nullptr, "*"},
        {"LN", "e\xCB\xA3", "S", "ln(", "exp(", "N"},
        {"4", "L4", "T", "4", nullptr, "4"},
        {"5", "L5", "U", "5", nullptr, "5"},
        {"6", "L6", "V", "6", nullptr, "6"},
        {"\xE2\x88\x92", "]", "W", "-", nullptr, "-"},
        {"STO\xE2\x86\x92", "RCL", "X", "\xE2\x86\x92", nullptr, "R"},
        {"1", "L1", "Y", "1", nullptr, "1"},
        {"2", "L2", "Z", "2", nullptr, "2"},
        {"3", "L3", "\xCE\xB8", "3", nullptr, "3"},
        {"+", "MEM", "\"", "+", nullptr, "+"},
        {"ON", "OFF", "", nullptr, nullptr, "F6"},
        {"0", "CATALOG", "SPACE", "0", nullptr, "0"},
        {".", "i", ":", ".", nullptr, "."},
        {"(\xE2\x88\x92)", "ANS", "?", "-", "Ans", "B"},
        {"ENTER", "ENTRY", "", nullptr, nullptr, "\xE2\x86\xA9"},
    };
    // Fatal on purpose: the loop indexes both lists with one counter and would run past the end of
    // the shorter one.
    ASSERT_EQ(std::size(table), Keys::all().size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& key = Keys::all()[i];
        const Row& row = table[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(key.title, row.title);
        EXPECT_EQ(key.second, row.second);
        EXPECT_EQ(key.alpha, row.alpha);
        // The null pointer has to be turned into an empty optional first, because building a
        // std::string from null is undefined behaviour.
        EXPECT_EQ(key.input, row.input ? std::optional<std::string>(row.input) : std::nullopt);
        EXPECT_EQ(key.alternate, row.alternate ? std::optional<std::string>(row.alternate) : std::nullopt);
        EXPECT_EQ(key.shortcut, row.shortcut);
    }
}

// The key codes leave gaps after 23 and after 33. The arrows fill them with 24, 25, 26 and 34, so
// no code is used twice.
TEST(Keys, GetKeyCodesOfEveryKey)
{
    // In the order of all(): the graph row, the editing keys, then rows of the main grid.
    const std::int64_t codes[] = {
        11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33,   //
        41, 42, 43, 44, 45, 51, 52, 53, 54, 55,       //
        61, 62, 63, 64, 65, 71, 72, 73, 74, 75,       //
        81, 82, 83, 84, 85, 91, 92, 93, 94, 95,       //
        101, 102, 103, 104, 105,
    };
    ASSERT_EQ(std::size(codes), Keys::all().size());
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(Keys::all()[i].getKeyCode, codes[i]) << Keys::all()[i].title;
    // The arrows, which are no keys of the table.
    EXPECT_EQ(Keys::getKeyCode(Direction::left), 24);
    EXPECT_EQ(Keys::getKeyCode(Direction::up), 25);
    EXPECT_EQ(Keys::getKeyCode(Direction::right), 26);
    EXPECT_EQ(Keys::getKeyCode(Direction::down), 34);
}

TEST(Keys, IdentitiesFollowTheTableOrder)
{
    // keyIndex must equal the position in the table. The enum and the table have to be reordered
    // together, or a lookup by KeyId would return a different key.
    ASSERT_EQ(keyCount, Keys::all().size());
    for (std::size_t i = 0; i < Keys::all().size(); ++i) {
        const CalculatorKey& key = Keys::all()[i];
        EXPECT_EQ(keyIndex(key.keyId), i) << key.title;
        // Addresses are compared, not contents: both lookups must return the table's own entry, so
        // callers may hold on to it as an identity.
        EXPECT_EQ(&Keys::key(key.keyId), &key) << key.title;
        EXPECT_EQ(Keys::find(key.title), &key) << key.title;
    }
    EXPECT_EQ(Keys::key(KeyId::negate).title, "(\xE2\x88\x92)");
    EXPECT_EQ(Keys::key(KeyId::subtract).title, "\xE2\x88\x92");
}

TEST(Keys, OnlyTheDigitKeysReadAsNumbers)
{
    for (const auto& key : Keys::all()) {
        // The size is counted in bytes, so titles with multi-byte characters are ruled out along
        // with longer names; the range test then rejects single characters such as the point and
        // the comma.
        const bool isDigit = key.title.size() == 1 && key.title[0] >= '0' && key.title[0] <= '9';
        const auto expected = isDigit ? std::optional<std::int64_t>(key.title[0] - '0') : std::nullopt;
        EXPECT_EQ(wholeInteger(key.title), expected) << key.title;
        EXPECT_EQ(digit(key.keyId), expected) << key.title;
    }
}

TEST(Keys, AlphaInputIsTheLabelWithSpaceAsABlank)
{
    // A key without a letter label yields empty text, and SPACE is the one label that is not typed
    // as it stands.
    for (const auto& key : Keys::all())
        EXPECT_EQ(key.alphaText(), key.alpha == "SPACE" ? " " : key.alpha) << key.title;
    EXPECT_EQ(Keys::key(KeyId::zero).alphaText(), " ");
    EXPECT_EQ(Keys::key(KeyId::add).alphaText(), "\"");
}

TEST(Keys, LookupByTitle)
{
    EXPECT_EQ(Keys::key("ENTER").shortcut, "\xE2\x86\xA9");
    // Titles are case-sensitive, and a miss throws instead of returning some default key.
    EXPECT_THROW(Keys::key("enter"), std::out_of_range);
}

TEST(Pages, TextFormsRoundTripAndAreCaseSensitive)
{
    // Covers each page in the list, so a page whose text form has no matching parse would fail
    // here.
    for (auto page : allLCDPages)
        EXPECT_EQ(parseLCDPage(rawValue(page)), page);
    EXPECT_EQ(rawValue(LCDPage::statistics), "statistics");
    EXPECT_EQ(parseLCDPage("Home"), std::nullopt);
    EXPECT_EQ(allLCDPages.size(), 11u);
}

TEST(StudioTabs, TitlesInTabOrder)
{
    std::vector<std::string_view> titles;
    for (auto tab : allStudioTabs)
        titles.push_back(rawValue(tab));
    // The text form is the title the user sees, not the enumerator's name, which is why basic
    // parses from TI-BASIC and not from its own name.
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Python", "TI-BASIC", "Graph", "Data", "History"}));
    EXPECT_EQ(parseStudioTab("TI-BASIC"), StudioTab::basic);
    EXPECT_EQ(parseStudioTab("basic"), std::nullopt);
}

TEST(UIErrors, DisplayTextIsTheMessage)
{
    UIError error = UIError::message("Use one store arrow: value \xE2\x86\x92 A");
    EXPECT_STREQ(error.what(), "Use one store arrow: value \xE2\x86\x92 A");
    // errorDescription must be the same text as what(), so either may be used for display.
    EXPECT_EQ(error.errorDescription(), error.what());
}

} // namespace
} // namespace kx57
