/*
 * Fills a per-factory array of makers from the class table, then builds entities through it. Each
 * entity is numbered from a running counter and kept in an id-ordered map that owns it until
 * DeleteEntity or Clear. Key and id lookups read the class table directly, so they need no
 * instance.
 */
#include "game/entities/EntityFactory.h"

#include "core/platform/Service.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityClasses.h"

CEntityFactory::CEntityFactory()
{
    for (const SEntityClassRow& row : GetEntityClasses())
        m_makers[row.typeId] = row.make;
}

CEntityFactory::~CEntityFactory()
{
    Clear();
}

CEntityFactory* CEntityFactory::Create()
{
    return TService<CEntityFactory>::CreateAndInit();
}

CEntityFactory* CEntityFactory::Get()
{
    return TService<CEntityFactory>::Get();
}

void CEntityFactory::Destroy()
{
    TService<CEntityFactory>::Destroy();
}

int32_t CEntityFactory::GetTypeId(std::string_view key)
{
    for (const SEntityClassRow& row : GetEntityClasses())
        if (key == row.key) return row.typeId;
    return ENTITY_NONE;
}

const char* CEntityFactory::GetTypeKey(int32_t typeId)
{
    for (const SEntityClassRow& row : GetEntityClasses())
        if (row.typeId == typeId) return row.key;
    return "";
}

CEntity* CEntityFactory::CreateEntity(int32_t typeId)
{
    // Non-positive ids, ids at or above ENTITY_TYPE_LIMIT, and types whose maker was set to null
    // make nothing. The counter moves only once a maker returned an entity, so a failed call
    // leaves GetLastId as it was.
    if (typeId <= 0 || typeId >= ENTITY_TYPE_LIMIT || !m_makers[typeId]) return nullptr;
    CEntity* entity = m_makers[typeId](typeId);
    if (!entity) return nullptr;
    ++m_lastId;
    entity->SetId(m_lastId);
    m_entities[m_lastId].reset(entity);
    return entity;
}

CEntity* CEntityFactory::GetEntity(int32_t id) const
{
    auto found = m_entities.find(id);
    return found == m_entities.end() ? nullptr : found->second.get();
}

void CEntityFactory::DeleteEntity(int32_t id)
{
    auto found = m_entities.find(id);
    if (found == m_entities.end()) return;
    // Out of the map first: code running in the destructor must not find it.
    std::unique_ptr<CEntity> entity = std::move(found->second);
    m_entities.erase(found);
}

void CEntityFactory::Clear()
{
    // Taking begin() again after each delete keeps the loop valid even when a destructor erases
    // other entries. Resetting the counter afterwards makes the next entity id 1 again.
    while (!m_entities.empty())
        DeleteEntity(m_entities.begin()->first);
    m_lastId = 0;
}

EntityMaker CEntityFactory::SetMaker(int32_t typeId, EntityMaker make)
{
    if (typeId <= 0 || typeId >= ENTITY_TYPE_LIMIT) return nullptr;
    EntityMaker previous = m_makers[typeId];
    m_makers[typeId] = make;
    return previous;
}
