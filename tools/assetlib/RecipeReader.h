#pragma once
// CRecipeReader: strict reading of one block of a recipe in definition-block
// text (model and animation recipes). Every key is checked against what the
// block may hold and every value against its range, so a typo or a value out
// of range is an error naming its place ("BONES 3: ROT: X ..."), never a
// silent default. The first problem is kept in *error; every read returns
// false from then on as the caller stops.

#include "core/defblock/DefBlock.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class CRecipeReader
{
  public:
    CRecipeReader(const CDefBlock& block, std::string where, std::string* error)
        : m_block(block), m_where(std::move(where)), m_error(error)
    {
    }

    const CDefBlock& Block() const { return m_block; }
    const std::string& Where() const { return m_where; }
    bool Has(const char* key) const { return m_block.HasKey(key); }
    // Keeps message with the place; always false.
    bool Fail(const std::string& message);

    // Refuses attributes and named blocks outside the lists, and unnamed
    // blocks unless they are allowed.
    bool Keys(std::initializer_list<const char*> attributes, std::initializer_list<const char*> blocks,
              bool unnamedAllowed = false);
    // A value in [low, high]; a missing key leaves *value as it is unless
    // required.
    bool Number(const char* key, double low, double high, float* value, bool required = false);
    bool Whole(const char* key, double low, double high, uint32_t* value, bool required = false);
    // Any 32-bit unsigned value, read without a detour through float.
    bool Unsigned(const char* key, uint32_t* value);
    bool Flag(const char* key, bool* value);
    bool Text(const char* key, std::string* value, bool required);
    // A text that is not empty and at most maxLength bytes long.
    bool Name(const char* key, std::string* value, bool required, uint32_t maxLength);
    // A child block of named float components (each optional).
    bool Components(const char* key, std::initializer_list<const char*> names, double low, double high,
                    float* values);

    // "%g" of a value, for messages.
    static std::string FormatNumber(double value);

  protected:
    CDefBlock m_block;
    std::string m_where;
    std::string* m_error;
};
