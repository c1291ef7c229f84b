#include "core/defblock/DefBlock.h"

#include <gtest/gtest.h>

#include <string>

using namespace DefinitionBlock;

namespace
{
CDefBlock ParseText(const std::string& text, int depthLimit = -1)
{
    CDefBlock block;
    EXPECT_TRUE(block.LoadFromMemory("test.txt", text.data(), text.size(), depthLimit));
    return block;
}

// A canonical rendering of a subtree, used to compare two parses.
std::string Describe(const CDefNode* node)
{
    std::string out = node->IsComplete() ? "{" : "{~";
    for (uint32_t i = 0; i < node->GetAttributeCount(); ++i)
    {
        SDefValue v = node->GetAttributeValue(i);
        out += std::string(node->GetAttributeName(i)) + "=" + std::to_string(v.kind) + ":";
        out += v.kind == DEFVALUE_STRING ? v.s : std::to_string(v.u);
        out += ";";
    }
    for (uint32_t i = 0; i < node->GetNamedChildCount(); ++i)
        out += std::string(node->GetNamedChildName(i)) + Describe(node->GetNamedChildByIndex(i));
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        out += Describe(node->GetChildAt(i));
    return out + "}";
}
} // namespace

TEST(DefBlockParse, SyntaxElements)
{
    const char text[] = "// header comment\r\n"
                        "*A 1 *B \"two words\" // trailing\n"
                        "*C{ *X 5 } { *Y 6 } {*Z 7}\t*D path/to//comment\n"
                        "*E a*b@c\"d *F \"unterminated\n"
                        "*G \"x\\\" *H \"\"\0*I 9";
    CDefBlock b = ParseText(std::string(text, sizeof text - 1));
    EXPECT_EQ(b.GetUInt("A", 0), 1u);
    EXPECT_STREQ(b.GetString("B", ""), "two words");
    EXPECT_EQ(b.GetChild("C").GetInt("X", 0), 5);
    ASSERT_EQ(b.GetChildCount(), 2u);
    EXPECT_EQ(b.GetChildAt(0).GetInt("Y", 0), 6);
    EXPECT_EQ(b.GetChildAt(1).GetInt("Z", 0), 7);
    EXPECT_STREQ(b.GetString("D", ""), "path/to");
    EXPECT_STREQ(b.GetString("E", ""), "a*b@c\"d");
    EXPECT_STREQ(b.GetString("F", ""), "unterminated");
    EXPECT_STREQ(b.GetString("G", ""), "x\\"); // no escapes in quoted values
    EXPECT_TRUE(b.HasKey("H"));
    EXPECT_STREQ(b.GetString("H", "d"), "");
    EXPECT_EQ(b.GetInt("I", 0), 9); // NUL bytes are white space
}

TEST(DefBlockParse, NamesAndFirstDefinitionWins)
{
    CDefBlock b = ParseText("*X 1 *X 2 *A *B 3 * 4\n"
                            "*K { *V 1 } *K { *V 2 *W 2 } *X { *V 3 }");
    EXPECT_EQ(b.GetInt("X", 0), 1);
    EXPECT_FALSE(b.HasKey("A")); // a name followed by a name keeps the second
    EXPECT_EQ(b.GetInt("B", 0), 3);
    EXPECT_EQ(b.GetInt("", 0), 4); // "*" then a space: the empty name
    EXPECT_EQ(b.GetChild("K").GetInt("V", 0), 1);
    EXPECT_FALSE(b.GetChild("K").HasKey("W"));
    EXPECT_EQ(b.GetChild("X").GetInt("V", 0), 3); // attributes and blocks are separate name spaces
    EXPECT_EQ(b.GetNode()->GetNamedChildCount(), 2u);
}

TEST(DefBlockParse, QuotedValuesKeepCommentsAndBraces)
{
    const std::string text = "{ *A \"a // b\" *B \"{ } }\" *C 1 }";
    CDefBlock full = ParseText(text);
    EXPECT_STREQ(full.GetChildAt(0).GetString("A", ""), "a // b");
    EXPECT_STREQ(full.GetChildAt(0).GetString("B", ""), "{ } }");
    EXPECT_EQ(full.GetChildAt(0).GetInt("C", 0), 1);
}

TEST(DefBlockParse, StopsKeepWhatWasBuilt)
{
    struct SCase
    {
        const char* text;
        const char* present;
        const char* absent;
    };
    const SCase cases[] = {
        {"*A 1 } *B 2", "A", "B"},             // a '}' too many
        {"*A 1 5 *B 2", "A", "B"},             // a value without a name
        {"*A 1 @missing.txt\n*B 2", "A", "B"}, // an include that cannot be read
        {"*A 1 *K { *B 2", "A", "C"},          // ends inside a block
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CDefBlock b = ParseText(c.text);
        EXPECT_TRUE(b.HasKey(c.present));
        EXPECT_FALSE(b.HasKey(c.absent));
    }
    CDefBlock open = ParseText("*K { *B 2 { *C \"x");
    EXPECT_EQ(open.GetChild("K").GetInt("B", 0), 2);
    EXPECT_STREQ(open.GetChild("K").GetChildAt(0).GetString("C", ""), "x");
    EXPECT_FALSE(open.GetChild("K").IsComplete());
}

TEST(DefBlockParse, DetachedDuplicateBlockLeftOpenIsFreed)
{
    // The second K is parsed but owned by nobody; when the text ends inside it
    // the parser must still free it (the sanitizer build checks for a leak).
    CDefBlock b = ParseText("*K { *V 1 } *K { *V 2 { *W 3 ");
    EXPECT_EQ(b.GetChild("K").GetInt("V", 0), 1);
    EXPECT_EQ(b.GetChildCount(), 0u);
}

TEST(DefBlockParse, ShallowParseThenExpandEqualsFullParse)
{
    const std::string text = "*ROOT 1\n"
                             "*E1 { *A 1 *S \"q } {\" *N { *X 1.5 { *Y 2 } } *LAST 7}\n"
                             "{ *B -2 *T text}\n"
                             "{}\n";
    CDefBlock full = ParseText(text);
    CDefBlock shallow = ParseText(text, 0);
    ASSERT_NE(shallow.GetBuffer(), nullptr);
    EXPECT_EQ(full.GetBuffer(), nullptr);
    EXPECT_EQ(shallow.GetInt("ROOT", 0), 1);

    CDefBlock e1 = shallow.GetChild("E1");
    ASSERT_TRUE(e1.IsValid());
    EXPECT_FALSE(e1.IsComplete());
    EXPECT_FALSE(e1.HasKey("A"));
    // A quoted brace inside a skipped block is counted, so the shallow body of
    // E1 ends at the quoted '}' ...
    EXPECT_EQ(std::string(shallow.GetBuffer()->GetText() + e1.GetNode()->GetBodyOffset(),
                          e1.GetNode()->GetBodyLength()),
              " *A 1 *S \"q ");

    // ... so compare on text without braces in quotes.
    const std::string clean = "*ROOT 1\n"
                              "*E1 { *A 1 *S \"q\" *N { *X 1.5 { *Y 2 } } *LAST 7}\n"
                              "{ *B -2 *T text}\n"
                              "{}\n";
    CDefBlock ref = ParseText(clean);
    CDefBlock lazy = ParseText(clean, 0);
    EXPECT_EQ(Describe(ref.GetChild("E1").GetNode()).find('~'), std::string::npos);
    for (uint32_t i = 0; i < lazy.GetChildCount(); ++i)
        EXPECT_TRUE(lazy.GetChildAt(i).Expand(-1));
    CDefBlock e = lazy.GetChild("E1");
    EXPECT_TRUE(e.Expand(-1));
    EXPECT_EQ(e.GetInt("LAST", 0), 7); // the value touching the closing brace
    EXPECT_EQ(Describe(lazy.GetNode()), Describe(ref.GetNode()));

    // Expanding with a limit of 0 gives the attributes and shells of the children.
    CDefBlock step = ParseText(clean, 0).GetChild("E1");
    EXPECT_TRUE(step.Expand(0));
    EXPECT_EQ(step.GetInt("A", 0), 1);
    EXPECT_FALSE(step.GetChild("N").IsComplete());
    EXPECT_FALSE(step.GetChild("N").HasKey("X"));
    EXPECT_TRUE(step.GetChild("N").Expand(-1));
    EXPECT_FLOAT_EQ(step.GetChild("N").GetFloat("X", 0), 1.5f);

    // A full parse holds no buffer: Expand only clears.
    CDefBlock fullChild = ref.GetChild("E1");
    EXPECT_FALSE(fullChild.Expand(-1));
    EXPECT_FALSE(fullChild.HasKey("A"));
    EXPECT_FALSE(fullChild.IsComplete());
}

TEST(DefBlockParse, DepthLimitedParseStopsAtInclude)
{
    for (const char* text : {"*A 1 { *B 2 @x.txt\n } *C 3", "*A 1 { *B \"@\" } *C 3", "*A 1 @x.txt\n*C 3"})
    {
        SCOPED_TRACE(text);
        CDefBlock b = ParseText(text, 0);
        EXPECT_EQ(b.GetInt("A", 0), 1);
        EXPECT_FALSE(b.HasKey("C"));
    }
}

TEST(DefBlockParse, ShallowHandleKeepsBufferAliveForChildren)
{
    CDefBlock child;
    {
        std::string text = "*K { *V 4 }";
        CDefBlock root = ParseText(text, 0);
        child = root.GetChild("K");
        text.assign(text.size(), 'x'); // the kept buffer is a copy
    }
    EXPECT_TRUE(child.Expand(-1));
    EXPECT_EQ(child.GetInt("V", 0), 4);
}

TEST(DefBlockParse, OverlongNamesAndValuesAreCut)
{
    const std::string longName(5000, 'N'), longValue(5000, '7'), longQuoted(3000, 'q');
    CDefBlock b = ParseText("*" + longName + " 1 *V " + longValue + " *Q \"" + longQuoted + "\" *S x" +
                            std::string(3000, '.') + " *AFTER 2");
    EXPECT_EQ(b.GetInt(longName.substr(0, 2047), 0), 1);
    EXPECT_FALSE(b.HasKey(longName));
    EXPECT_EQ(b.GetUInt("V", 0), 0xFFFFFFFFu); // 2047 sevens, saturated
    EXPECT_EQ(std::string(b.GetString("Q", "")), longQuoted.substr(0, 2047));
    EXPECT_EQ(std::string(b.GetString("S", "")).size(), 2047u);
    EXPECT_EQ(b.GetInt("AFTER", 0), 2);
}

TEST(DefBlockParse, LargeAndDeepTrees)
{
    // Many names in one node go through the hash index; first-one-wins must
    // still hold there.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "*K" + std::to_string(i) + " " + std::to_string(i) + " *C" + std::to_string(i) + " {}\n";
    text += "*K5 99 *K2999 99";
    CDefBlock b = ParseText(text);
    EXPECT_EQ(b.GetNode()->GetAttributeCount(), 3000u);
    EXPECT_EQ(b.GetNode()->GetNamedChildCount(), 3000u);
    EXPECT_EQ(b.GetInt("K5", -1), 5);
    EXPECT_EQ(b.GetInt("K2999", -1), 2999);
    EXPECT_TRUE(b.GetChild("C1234").IsValid());
    EXPECT_FALSE(b.GetChild("C3000").IsValid());

    // Nesting far deeper than the call stack could recurse is built and
    // destroyed without recursion.
    CDefBlock deep = ParseText(std::string(300000, '{'));
    CDefBlock node = deep.GetChildAt(0);
    for (int i = 0; i < 10; ++i)
        node = node.GetChildAt(0);
    EXPECT_TRUE(node.IsValid());
}

TEST(DefBlockParse, EmptyAndMissingInput)
{
    CDefBlock empty = ParseText("");
    EXPECT_TRUE(empty.IsValid());
    EXPECT_TRUE(empty.IsComplete());
    EXPECT_EQ(empty.GetChildCount(), 0u);
    EXPECT_EQ(empty.GetNode()->GetAttributeCount(), 0u);

    CDefBlock none;
    EXPECT_FALSE(none.LoadFile("no-file-system.txt")); // no file system running
    EXPECT_FALSE(none.IsValid());
}

TEST(DefBlockParse, ClearAndCopiesShareTheNode)
{
    CDefBlock a = ParseText("*A 1 *K { *B 2 }");
    CDefBlock k = a.GetChild("K");
    CDefBlock copy = a;
    EXPECT_EQ(a.GetNode()->GetRefCount(), 2);
    copy.Clear();
    EXPECT_FALSE(a.HasKey("A"));
    EXPECT_FALSE(a.IsComplete());
    EXPECT_EQ(k.GetInt("B", 0), 2); // a handle keeps a cleared-away child alive
    EXPECT_EQ(k.GetNode()->GetRefCount(), 1);
    EXPECT_EQ(k.GetNode()->GetParent(), nullptr); // no pointer back into the cleared node
}
