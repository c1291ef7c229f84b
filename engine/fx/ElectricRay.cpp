/*
 * Builds and draws a lightning strip between two nodes the ray owns. Endpoints reads both nodes'
 * world positions and nudges coincident ends apart. GetBounds caches a world box around the ray,
 * which the setters and Update mark stale. Submit queues one element when the current camera's
 * frustum holds that box. When the queue draws it, DrawStrip rebuilds the strip with BuildStrip
 * into the manager's shared scratch vector and streams it in granted blocks through the manager's
 * primitive buffer; BeginMesh and EndMesh save and restore lighting around the draw.
 */
#include "engine/fx/ElectricRay.h"

#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/CommandBuffer2D.h"
#include "engine/scene/Camera.h"
#include "engine/fx/FXManager.h"
#include "engine/fx/Noise1D.h"
#include "engine/renderqueue/RenderElem.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/textures/TextureManager.h"

#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
// An offset added wherever a direction would otherwise degenerate: it tilts the up vector in Basis
// and separates coincident ends in Endpoints.
constexpr float kNudge = 0.1f;

// The look-at basis along t with the world up, kept defined when t is
// (anti)parallel to the up.
void Basis(SVector3 t, SVector3& right, SVector3& up)
{
    SVector3 worldUp = V3(0, 1, 0);
    float along = Dot(t, worldUp);
    // When t is parallel to up, their cross product would be zero and Normalize would fail.
    // Tilting up along z keeps the two apart.
    if (std::fabs(along - 1) < kValueEpsilon)
        worldUp.z += kNudge;
    else if (std::fabs(along + 1) < kValueEpsilon)
        worldUp.z -= kNudge;
    // t must be unit length, as both callers pass d / length. right and t are then perpendicular
    // unit vectors, so up comes out unit length without normalizing.
    right = Normalize(Cross(worldUp, t));
    up = Cross(t, right);
}

SColor Lerp(const SColor& a, const SColor& b, float f)
{
    // f is not clamped, so values outside 0..1 extrapolate.
    return MakeColor(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                     a.a + (b.a - a.a) * f);
}
} // namespace

CElectricRay::CElectricRay(CEngine* engine, CFXManager* manager, int32_t texture)
    : IEngineManaged(engine), m_manager(manager), m_texture(texture), m_start(new CEngineNode(engine)),
      m_end(new CEngineNode(engine))
{
}

CElectricRay::~CElectricRay()
{
    // Drops the node references created in the constructor. The texture reference taken over there
    // is released only for a real handle.
    m_start->Release();
    m_end->Release();
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (m_texture != -1 && textures) textures->Release(m_texture);
}

void CElectricRay::Update(float dt)
{
    m_start->Update(dt);
    m_end->Update(dt);
    // Updating the nodes may move them, so the cached box is always marked stale.
    m_boundsValid = false;
}

void CElectricRay::Endpoints(SVector3& s, SVector3& e)
{
    s = m_start->GetWorldTransform().position;
    e = m_end->GetWorldTransform().position;
    SVector3 d = e - s;
    // Coincident ends would give zero length and a division by zero in GetBounds and BuildStrip.
    // Moving e by 0.1 on each axis gives a length of about 0.17.
    if (std::fabs(d.x) < kValueEpsilon && std::fabs(d.y) < kValueEpsilon && std::fabs(d.z) < kValueEpsilon)
        e = e + V3(kNudge, kNudge, kNudge);
}

const SAABox& CElectricRay::GetBounds()
{
    if (m_boundsValid) return m_bounds;
    SVector3 s, e;
    Endpoints(s, e);
    SVector3 d = e - s;
    float length = Length(d);
    SVector3 t = d * (1 / length), r, u;
    Basis(t, r, u);
    // Half-extents in ray space: half the width plus the jitter amplitude across r and u, and half
    // the length along t. For a ray along x, 4 long, with width 0.25 and jitter 0.2, Basis gives
    // r=(0,0,-1) and u=(0,1,0), so the world extent comes to (2, 0.325, 0.325).
    SVector3 half = V3(m_width * 0.5f + m_jitterX, m_width * 0.5f + m_jitterY, length * 0.5f);
    SVector3 c = (s + e) * 0.5f;
    // The world box around the oriented box.
    SVector3 extent = V3(std::fabs(r.x) * half.x + std::fabs(u.x) * half.y + std::fabs(t.x) * half.z,
                         std::fabs(r.y) * half.x + std::fabs(u.y) * half.y + std::fabs(t.y) * half.z,
                         std::fabs(r.z) * half.x + std::fabs(u.z) * half.y + std::fabs(t.z) * half.z);
    m_bounds.min = c - extent;
    m_bounds.max = c + extent;
    m_boundsValid = true;
    return m_bounds;
}

bool CElectricRay::IsVisible()
{
    CCamera* camera = CCamera::GetCurrent();
    // Without a current camera the ray counts as not visible.
    return camera && camera->GetFrustum().TestBox(GetBounds());
}

float CElectricRay::GetDepth()
{
    CCamera* camera = CCamera::GetCurrent();
    if (!camera) return 0;
    SVector3 s, e;
    Endpoints(s, e);
    return camera->ViewDepth((s + e) * 0.5f);
}

void CElectricRay::BuildStrip(CCamera& camera, float time, std::vector<SFXVertex>& out)
{
    out.clear();
    SVector3 s, e;
    Endpoints(s, e);
    SVector3 d = e - s;
    float length = Length(d);
    // The negated test also rejects NaN, so a bad length leaves out empty.
    if (!(length > 0) || !std::isfinite(length)) return;
    // At 5 segments per unit, a 2.3-unit ray gets ceil(11.5) = 12 segments; the count is kept
    // between 1 and kMaxSegments.
    float wanted = std::ceil(m_segmentsPerUnit * length);
    uint32_t n = wanted < 1 ? 1 : (wanted > float(kMaxSegments) ? kMaxSegments : uint32_t(wanted));
    SVector3 m = d * (1.0f / float(n)), t = d * (1 / length), r, u;
    Basis(t, r, u);

    CNoise1D noiseX, noiseY;
    noiseX.persistence = noiseY.persistence = 0.25f;
    noiseX.frequency = noiseY.frequency = 10;
    noiseX.amplitude = m_jitterX;
    noiseY.amplitude = m_jitterY;
    // The phase mixes time with the start position, so rays in different places do not flicker in
    // step.
    float phase = time * 100 + Dot(s, s);

    const SMatrix& cameraWorld = camera.GetWorldMatrix();
    // A nonzero low byte of the mode takes elements 4 to 6 of the camera's world matrix, otherwise
    // elements 8 to 10. The strip is widened across both t and this axis.
    SVector3 axis = (m_mode & 0xff) ? V3(cameraWorld[4], cameraWorld[5], cameraWorld[6])
                                    : V3(cameraWorld[8], cameraWorld[9], cameraWorld[10]);
    SVector3 across = Cross(t, axis);
    SVector3 side =
        Dot(across, across) > kValueEpsilon ? Normalize(across) * (m_width / 2) : V3(1, 0, 0) * (m_width / 2);
    float step = Length(m);

    auto point = [&](uint32_t j)
    {
        SVector3 p = s + m * float(j);
        // The ends get no noise, so the strip always meets its nodes.
        if (j == 0 || j == n) return p; // the ends stay on their nodes
        float delta = step * float(j);
        // The Y sample is offset by 1, so the two displacements do not move in lockstep even with
        // equal settings.
        return p + r * noiseX.Sample(delta + phase) + u * noiseY.Sample(delta + phase + 1);
    };
    auto color = [&](uint32_t j)
    {
        SColor c = Lerp(m_startColor, m_endColor, float(j) / float(n));
        // Alpha is zero at both ends, so the strip fades out at the nodes.
        if (j == 0) c = m_startColor, c.a = 0;
        if (j == n) c = m_endColor, c.a = 0;
        return PackColor(c.r, c.g, c.b, c.a);
    };
    // U grows by step * m_textureRepeat per segment and shifts with time through the phase, which
    // scrolls the texture.
    auto texU = [&](uint32_t j) { return phase * m_textureScroll + float(j) * step * m_textureRepeat; };
    auto vertex = [](SVector3 p, uint32_t c, float tu, float tv)
    { return SFXVertex{p.x, p.y, p.z, c, tu, tv}; };

    out.reserve(size_t(n) * 4);
    SVector3 p0 = point(0);
    for (uint32_t j = 0; j < n; ++j)
    {
        SVector3 p1 = point(j + 1);
        uint32_t c0 = color(j), c1 = color(j + 1);
        float u0 = texU(j), u1 = texU(j + 1);
        // Each segment is its own quad of four vertices: p0 and p1 on the minus side with V at 0,
        // then p1 and p0 on the plus side with V at 1. Neighbouring quads share end positions, so
        // the strip has no gaps.
        out.push_back(vertex(p0 - side, c0, u0, 0));
        out.push_back(vertex(p1 - side, c1, u1, 0));
        out.push_back(vertex(p1 + side, c1, u1, 1));
        out.push_back(vertex(p0 + side, c0, u0, 1));
        p0 = p1;
    }
}

void CElectricRay::Submit()
{
    CCamera* camera = CCamera::GetCurrent();
    if (!camera || !m_engine) return;
    CRenderQueue* queue = m_engine->GetRenderQueue();
    if (!queue || !camera->GetFrustum().TestBox(GetBounds())) return;
    // The midpoint depth orders this element among the other blended ones.
    SRenderElem element(this, 0, 0, 0, GetDepth());
    element.properties.materialType = kMaterialType;
    element.properties.materialFlags = kMaterialFlags;
    element.properties.renderFlags = kRenderFlags;
    element.properties.blendSource = kBlendSource;
    element.properties.blendDestination = kBlendDestination;
    queue->AddElement(kLayer, element);
    // The box is drawn only while the engine's debug geometry display is on.
    if (m_engine->GetShowDebugGeometry())
        if (CDbgLineRenderer* lines = m_engine->GetDbgLineRenderer())
            lines->AddBox(GetBounds(), MakeColor(0.4f, 0.6f, 1.0f, 1.0f));
}

SSphere CElectricRay::GetWorldSphere()
{
    const SAABox& box = GetBounds();
    SSphere sphere;
    sphere.center = (box.min + box.max) * 0.5f;
    // Half the box diagonal, so the sphere holds every corner of the box.
    sphere.radius = Length(box.max - box.min) * 0.5f;
    return sphere;
}

void CElectricRay::BeginMesh(uint32_t /*mesh*/)
{
    if (!m_engine) return;
    // EndMesh puts this value back, so the two calls must come in pairs.
    m_savedLighting = m_engine->GetLighting();
    m_engine->SetLighting(false);
    BindMeshGeometry(0);
}

void CElectricRay::EndMesh(uint32_t /*mesh*/)
{
    if (m_engine) m_engine->SetLighting(m_savedLighting);
}

void CElectricRay::BindMeshGeometry(uint32_t /*mesh*/)
{
    // The strip's vertices are built in world space, so an identity world draws them where they
    // are.
    if (m_engine) m_engine->SetWorld(SMatrix::Identity());
}

void CElectricRay::DrawPart(uint32_t /*mesh*/, uint32_t /*part*/)
{
    DrawStrip(true);
}

void CElectricRay::DrawPartGeometry(uint32_t /*mesh*/, uint32_t /*part*/)
{
    DrawStrip(false);
}

void CElectricRay::DrawAll()
{
    BeginMesh(0);
    DrawPart(0, 0);
    EndMesh(0);
}

void CElectricRay::DrawAllGeometry()
{
    BindMeshGeometry(0);
    DrawPartGeometry(0, 0);
}

void CElectricRay::DrawStrip(bool textured)
{
    CCamera* camera = CCamera::GetCurrent();
    if (!camera || !m_engine || !m_manager) return;
    // The manager's scratch vector is overwritten on every draw, so its contents are valid only
    // until the next strip is built.
    std::vector<SFXVertex>& vertices = m_manager->GetScratch();
    BuildStrip(*camera, m_engine->GetTime(), vertices);
    CPrimitiveBuffer* buffer = m_manager->GetPrimitiveBuffer();
    if (vertices.empty() || !buffer) return;
    if (textured) m_engine->SetTexture(0, m_texture != -1 ? m_texture : m_manager->GetTexture());
    // The strip goes out in as many blocks as the buffer grants.
    const uint32_t quads = uint32_t(vertices.size() / 4);
    for (uint32_t done = 0; done < quads;)
    {
        uint8_t* out = nullptr;
        uint32_t granted = buffer->BeginBlock(quads - done, 1, &out);
        if (granted == 0) break;
        // Each granted quad copies 4 * 24 bytes, starting at the first quad not yet sent.
        std::memcpy(out, &vertices[size_t(done) * 4], size_t(granted) * 4 * sizeof(SFXVertex));
        buffer->EndBlock();
        buffer->DrawBlock();
        done += granted;
    }
}
} // namespace Engine
