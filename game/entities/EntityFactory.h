#pragma once
// CEntityFactory: creates entities by type id, hands out entity ids and owns
// every live entity (an ordered map from id to entity).
//
// Contract:
// - Type keys and ids are fixed by the level format (GetTypeId; exact,
//   case-sensitive; 0 means no type). Each known id has a maker in the class
//   table of EntityClasses.cpp; a type whose class is not written yet is made
//   as a base entity that reports the type's id, so every level loads.
// - CreateEntity takes the next id (the first is 1); an unknown type makes
//   nothing and leaves the counter as it was.
// - DeleteEntity destroys the entity (its Release runs) and forgets the id.
// - One process-wide instance (Create/Get/Destroy); a world without one uses
//   a factory of its own.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

class CEntity;

enum EEntityType : int32_t
{
    ENTITY_NONE = 0,
    ENTITY_DEFAULT = 1,
    ENTITY_CORVANE = 2,
    ENTITY_POWERUP = 3,
    ENTITY_ALTARFAVOR = 4,
    ENTITY_ESTANDARTE = 5,
    ENTITY_BRASERO = 6,
    ENTITY_FUEGOFATUO = 7,
    ENTITY_SWITCHFUEGO = 8,
    ENTITY_INTERRUPTOR = 10,
    ENTITY_PINCHO = 11,
    ENTITY_PORTAL = 12,
    ENTITY_PIEDRA_CERRADURA = 13,
    ENTITY_DISPARADOR = 14,
    ENTITY_NUBE = 15,
    ENTITY_COLUMNA = 16,
    ENTITY_MAZO = 17,
    ENTITY_PUERTA = 18,
    ENTITY_BLOQUE = 19,
    ENTITY_BLOQUE_DISPARABLE = 20,
    ENTITY_FALLING_BLOCK = 21,
    ENTITY_ANFORA = 22,
    ENTITY_TRIGGER = 23,
    ENTITY_SOPLADOR = 24,
    ENTITY_EOLO = 25,
    ENTITY_HARPY = 26,
    ENTITY_SATIRO = 27,
    ENTITY_MEDUSA = 28,
    ENTITY_MENA = 29,
    ENTITY_HYDRA = 30,
    ENTITY_ARENA = 31,
    ENTITY_ARGOS = 32,
    ENTITY_HELIOS = 33,
    ENTITY_PROJECTILE = 34,
    ENTITY_TYPE_LIMIT = 35
};

// Builds the entity of one type (the factory then gives it its id).
using EntityMaker = CEntity* (*)(int32_t typeId);

class CEntityFactory
{
  public:
    CEntityFactory();
    ~CEntityFactory();
    CEntityFactory(const CEntityFactory&) = delete;
    CEntityFactory& operator=(const CEntityFactory&) = delete;

    static CEntityFactory* Create();
    static CEntityFactory* Get();
    static void Destroy();
    bool Init() { return true; }

    static int32_t GetTypeId(std::string_view key);
    // The key of a type id ("CORVANE"), or "" for none.
    static const char* GetTypeKey(int32_t typeId);

    CEntity* CreateEntity(int32_t typeId);
    CEntity* GetEntity(int32_t id) const;
    void DeleteEntity(int32_t id);
    void Clear();
    size_t GetEntityCount() const { return m_entities.size(); }
    int32_t GetLastId() const { return m_lastId; }

    // Replaces the maker of a type for this factory (a class that plugs in
    // at run time, or a stand-in in a test); returns the previous one.
    EntityMaker SetMaker(int32_t typeId, EntityMaker make);

  private:
    std::map<int32_t, std::unique_ptr<CEntity>> m_entities;
    EntityMaker m_makers[ENTITY_TYPE_LIMIT] = {};
    int32_t m_lastId = 0;
};
