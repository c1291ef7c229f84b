/*
 * Tests how value text is classified and converted into a typed value, and how CDefBlock's typed
 * getters convert between kinds or fall back to the caller's default. Case tables drive
 * MakeDefValue directly. A seeded random sweep holds ScanFloat, ScanInt and ScanUInt to sscanf's
 * results. Parsed blocks then check the getters, each test building its own block, so no state is
 * shared between tests.
 */
#include "core/defblock/DefValue.h"
#include "core/defblock/DefBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace DefinitionBlock;

namespace
{
// Parses text held in memory under a fixed name. A failed load is recorded as a test failure, but
// the block is still returned so the later checks run.
CDefBlock ParseText(const std::string& text)
{
    CDefBlock block;
    EXPECT_TRUE(block.LoadFromMemory("test.txt", text.data(), text.size()));
    return block;
}

// Copies the float's bytes so that two floats compare by bit pattern, which separates values that
// == would treat as equal, such as 0.0 and -0.0.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
} // namespace

TEST(DefBlockValue, KindsAndValuesOfTextForms)
{
    struct SCase
    {
        const char* text;
        bool quoted;
        EDefValueKind kind;
        int64_t number; // integer/unsigned payload, or float payload * 1000
    };
    // The table shows the classification rule. A '.' makes a float; otherwise a '-' or an 'E'/'e'
    // makes an int; otherwise digits and '+' give an unsigned. Any other character, or quoting,
    // keeps a string. The kind's conversion then reads the number, so "1e3" is the int 1, and
    // overflow keeps the low 32 bits: 99999999999 - 23 * 4294967296 = 1215752191.
    const SCase cases[] = {
        {"1e3", false, DEFVALUE_INT, 1},
        {"2.5e1", false, DEFVALUE_FLOAT, 25000},
        {"+7", false, DEFVALUE_UINT, 7},
        {"-7", false, DEFVALUE_INT, -7},
        {"E", false, DEFVALUE_INT, 0},
        {"42", false, DEFVALUE_UINT, 42},
        {"0.5", false, DEFVALUE_FLOAT, 500},
        {"-.25", false, DEFVALUE_FLOAT, -250},
        {".", false, DEFVALUE_FLOAT, 0},
        {"1.5e", false, DEFVALUE_FLOAT, 1500},
        {"1..2", false, DEFVALUE_FLOAT, 1000},
        {"++5", false, DEFVALUE_UINT, 0},
        {"5-", false, DEFVALUE_INT, 5},
        {"4294967295", false, DEFVALUE_UINT, 4294967295},
        {"4294967296", false, DEFVALUE_UINT, 0},
        {"99999999999", false, DEFVALUE_UINT, 1215752191},
        {"-2147483649", false, DEFVALUE_INT, 2147483647},
        {"12a", false, DEFVALUE_STRING, 0},
        {"0x10", false, DEFVALUE_STRING, 0},
        {"12", true, DEFVALUE_STRING, 0},
        {"TRUE", false, DEFVALUE_STRING, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        SDefValue v = MakeDefValue(c.text, c.quoted);
        ASSERT_EQ(v.kind, c.kind);
        switch (c.kind)
        {
        case DEFVALUE_INT:
            EXPECT_EQ(v.i, c.number);
            break;
        case DEFVALUE_UINT:
            EXPECT_EQ(v.u, static_cast<uint32_t>(c.number));
            break;
        case DEFVALUE_FLOAT:
            EXPECT_EQ(std::lround(v.f * 1000.0f), c.number);
            break;
        default:
            EXPECT_EQ(v.s, c.text);
            break;
        }
    }
}

// The conversions must agree with the C library's scanf bit for bit on every
// string the numeric classification can hand them, including the odd ones
// (signs in the middle, dangling exponents, overflow, long mantissas).
TEST(DefBlockValue, ConversionsMatchScanfOnRandomNumericText)
{
    const char alphabet[] = "0123456789+-.Ee";
    std::mt19937 rng(1234);
    for (int n = 0; n < 30000; ++n)
    {
        // Every tenth string may run to 40 characters, reaching long mantissas and overflow. The
        // rest stay within 8 characters, and about one character in three is a sign, dot or
        // exponent letter instead of a digit.
        size_t length = 1 + rng() % (n % 10 == 0 ? 40 : 8);
        std::string text;
        for (size_t k = 0; k < length; ++k)
            text.push_back(rng() % 3 == 0 ? alphabet[rng() % 15] : alphabet[rng() % 10]);
        SCOPED_TRACE(text);
        float f = 0.0f;
        int d = 0;
        unsigned u = 0;
        // When sscanf converts nothing, the expected value stays 0, and the Scan functions must
        // then return 0 too.
        if (std::sscanf(text.c_str(), "%f", &f) != 1) f = 0.0f;
        if (std::sscanf(text.c_str(), "%d", &d) != 1) d = 0;
        if (std::sscanf(text.c_str(), "%u", &u) != 1) u = 0;
        ASSERT_EQ(Bits(ScanFloat(text)), Bits(f));
        ASSERT_EQ(ScanInt(text), d);
        ASSERT_EQ(ScanUInt(text), u);
    }
}

TEST(DefBlockValue, TypedReadsFollowTheConversionTable)
{
    CDefBlock b = ParseText("*I -3 *U 3000000000 *F -2.75 *H 0.5 *S \"12\" *N 1 *M -1 *Z 0 *T TRUE");
    // Integers and unsigned share bits; floats truncate toward zero.
    EXPECT_EQ(b.GetInt("I", 9), -3);
    EXPECT_EQ(b.GetUInt("I", 9), 0xFFFFFFFDu);
    EXPECT_EQ(b.GetInt("U", 9), static_cast<int32_t>(3000000000u));
    EXPECT_EQ(b.GetUInt("U", 9), 3000000000u);
    // -2.75 truncates toward zero to -2, so its unsigned reading on the next line is 2^32 - 2 =
    // 0xFFFFFFFE.
    EXPECT_EQ(b.GetInt("F", 9), -2);
    EXPECT_EQ(b.GetUInt("F", 9), 0xFFFFFFFEu);
    EXPECT_FLOAT_EQ(b.GetFloat("I", 9), -3.0f);
    EXPECT_FLOAT_EQ(b.GetFloat("U", 9), 3e9f);
    EXPECT_FLOAT_EQ(b.GetFloat("F", 9), -2.75f);
    // Strings never become numbers and numbers never become strings.
    EXPECT_EQ(b.GetInt("S", 9), 9);
    EXPECT_FLOAT_EQ(b.GetFloat("S", 9.5f), 9.5f);
    EXPECT_STREQ(b.GetString("S", "d"), "12");
    EXPECT_STREQ(b.GetString("I", "d"), "d");
    EXPECT_STREQ(b.GetString("F", "d"), "d");
    EXPECT_STREQ(b.GetString("missing", "d"), "d");

    struct SBool
    {
        const char* name;
        bool withFalse, withTrue;
    };
    // GetBool is true when a number's integer truncation is nonzero, so 0.5 and 0 give false while
    // -1 and -2.75 give true. A string or a missing key gives the default.
    const SBool bools[] = {
        {"H", false, false}, // 0.5 truncates to 0
        {"N", true, true},        {"M", true, true},  {"Z", false, false},
        {"F", true, true},        {"S", false, true}, // quoted "1": the default
        {"T", false, true},                           // TRUE is a string: the default
        {"missing", false, true},
    };
    for (const SBool& c : bools)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.GetBool(c.name, false), c.withFalse);
        EXPECT_EQ(b.GetBool(c.name, true), c.withTrue);
    }
}

TEST(DefBlockValue, FloatsOutsideIntegerRangeReadSafely)
{
    CDefBlock b = ParseText("*BIG 1.0e30 *INF 1.0e99 *NEG -3.0e9");
    EXPECT_TRUE(std::isinf(b.GetFloat("INF", 0.0f)));
    // 1.0e30 and the infinity produced by 1.0e99 are both beyond int32, and the getter must return
    // INT32_MIN for each.
    EXPECT_EQ(b.GetInt("BIG", 0), INT32_MIN);
    EXPECT_EQ(b.GetInt("INF", 0), INT32_MIN);
    // -3.0e9 fits int64 but not int32, so the expected value is its int64 form cut to 32 bits:
    // 2^32 - 3e9 = 1294967296.
    EXPECT_EQ(b.GetUInt("NEG", 0), static_cast<uint32_t>(static_cast<int64_t>(-3.0e9)));
    EXPECT_TRUE(b.GetBool("INF", false));
}

TEST(DefBlockValue, EmptyHandleAnswersDefaults)
{
    CDefBlock empty;
    EXPECT_EQ(empty.GetInt("A", 4), 4);
    EXPECT_EQ(empty.GetUInt("A", 4u), 4u);
    EXPECT_FLOAT_EQ(empty.GetFloat("A", 4.5f), 4.5f);
    EXPECT_TRUE(empty.GetBool("A", true));
    EXPECT_STREQ(empty.GetString("A", "x"), "x");
    EXPECT_FALSE(empty.HasKey("A"));
    EXPECT_EQ(empty.GetChildCount(), 0u);
    EXPECT_FALSE(empty.GetChild("A").IsValid());
    EXPECT_FALSE(empty.GetChildAt(0).IsValid());
    EXPECT_FALSE(empty.Expand(-1));
}
