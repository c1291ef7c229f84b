#pragma once
// The base of every engine object: a back-pointer to the one engine, through
// which it reaches the device and the managers. The engine outlives every
// object that points at it.

namespace Engine
{
class CEngine;

class IEngineManaged
{
  public:
    explicit IEngineManaged(CEngine* engine) : m_engine(engine) {}
    virtual ~IEngineManaged() = default;

    CEngine* GetEngine() const { return m_engine; }

  protected:
    CEngine* m_engine;
};
} // namespace Engine
