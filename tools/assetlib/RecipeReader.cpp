/*
 * Reads one definition block, with a place prefix and a shared error string. Each read looks up
 * its key: an absent optional key returns true and leaves the output as it is. Otherwise the value
 * is checked and written, or Fail stores the prefix plus a message and returns false. Components
 * opens a child reader with a longer prefix that writes to the same error string. It calls Keys
 * before any Number, so an unknown key is reported before any value is read.
 */
#include "tools/assetlib/RecipeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

bool CRecipeReader::Fail(const std::string& message)
{
    // With a null error pointer the message is dropped, but false is still returned.
    if (m_error) *m_error = m_where + message;
    return false;
}

bool CRecipeReader::Keys(std::initializer_list<const char*> attributes, std::initializer_list<const char*> blocks,
                         bool unnamedAllowed)
{
    const DefinitionBlock::CDefNode* node = m_block.GetNode();
    // A block with no node has nothing to check.
    if (!node) return true;
    auto listed = [](std::initializer_list<const char*> names, std::string_view name)
    { return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; }); };
    for (uint32_t i = 0; i < node->GetAttributeCount(); ++i)
    {
        std::string_view name = node->GetAttributeName(i);
        if (!listed(attributes, name))
            return Fail(listed(blocks, name) ? "*" + std::string(name) + " must be a block { ... }"
                                             : "unknown key *" + std::string(name));
    }
    for (uint32_t i = 0; i < node->GetNamedChildCount(); ++i)
    {
        std::string_view name = node->GetNamedChildName(i);
        if (!listed(blocks, name))
            return Fail(listed(attributes, name) ? "*" + std::string(name) + " must be a value, not a block"
                                                 : "unknown block *" + std::string(name));
    }
    if (!unnamedAllowed && node->GetChildCount() > 0) return Fail("unexpected unnamed block { ... }");
    return true;
}

bool CRecipeReader::Number(const char* key, double low, double high, float* value, bool required)
{
    SDefValue v;
    if (!m_block.GetNode() || !m_block.GetNode()->GetValue(key, &v))
        return required ? Fail("*" + std::string(key) + " is missing") : true;
    float f = 0.0f;
    if (!v.ToFloat(&f)) return Fail(std::string(key) + " must be a number");
    // The negated test also rejects NaN. Key x, value 5 and range 0 .. 1 give "x 5 is outside 0 ..
    // 1".
    if (!(f >= float(low) && f <= float(high)))
        return Fail(std::string(key) + " " + FormatNumber(f) + " is outside " + FormatNumber(low) + " .. " +
                    FormatNumber(high));
    *value = f;
    return true;
}

bool CRecipeReader::Whole(const char* key, double low, double high, uint32_t* value, bool required)
{
    // Seeded from *value, because Number leaves f alone when the key is absent.
    float f = float(*value);
    if (!Number(key, low, high, &f, required)) return false;
    // 2.5 fails here after passing the range check.
    if (f != std::floor(f)) return Fail(std::string(key) + " must be a whole number");
    *value = uint32_t(f);
    return true;
}

bool CRecipeReader::Unsigned(const char* key, uint32_t* value)
{
    SDefValue v;
    if (!m_block.GetNode() || !m_block.GetNode()->GetValue(key, &v)) return true;
    // Only non-negative integers pass; floats, text and negative integers fall through to the
    // failure.
    if (v.kind == DEFVALUE_UINT || (v.kind == DEFVALUE_INT && v.i >= 0))
    {
        *value = v.kind == DEFVALUE_UINT ? v.u : uint32_t(v.i);
        return true;
    }
    return Fail(std::string(key) + " must be a whole number from 0 to 4294967295");
}

bool CRecipeReader::Flag(const char* key, bool* value)
{
    // Accepts only 0 and 1, as whole numbers through Whole.
    uint32_t v = *value ? 1 : 0;
    if (!Whole(key, 0, 1, &v)) return false;
    *value = v != 0;
    return true;
}

bool CRecipeReader::Text(const char* key, std::string* value, bool required)
{
    SDefValue v;
    if (!m_block.GetNode() || !m_block.GetNode()->GetValue(key, &v))
        return required ? Fail("*" + std::string(key) + " is missing") : true;
    if (v.kind != DEFVALUE_STRING) return Fail(std::string(key) + " must be a quoted text");
    *value = v.s;
    return true;
}

bool CRecipeReader::Name(const char* key, std::string* value, bool required, uint32_t maxLength)
{
    if (!Text(key, value, required)) return false;
    // An absent optional key stays absent: the empty-text and length checks apply only to a given
    // value.
    if (!Has(key)) return true;
    if (value->empty()) return Fail(std::string(key) + " is empty");
    // Length is counted in bytes, not characters.
    if (value->size() > maxLength)
        return Fail(std::string(key) + " \"" + *value + "\" is longer than " + std::to_string(maxLength) +
                    " bytes");
    return true;
}

bool CRecipeReader::Components(const char* key, std::initializer_list<const char*> names, double low,
                               double high, float* values)
{
    CDefBlock child = m_block.GetChild(key);
    if (!child.IsValid()) return true;
    // Messages from the child read like "BONES 3: ROT: X ..." and go to the same error string.
    CRecipeReader reader(child, m_where + key + ": ", m_error);
    // Only the component names are allowed, and no nested blocks.
    if (!reader.Keys(names, {})) return false;
    size_t i = 0;
    for (const char* name : names)
        if (!reader.Number(name, low, high, &values[i++])) return false;
    return true;
}

std::string CRecipeReader::FormatNumber(double value)
{
    char text[32];
    // With "%g", 0.5 gives "0.5" and 1000000 gives "1e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
