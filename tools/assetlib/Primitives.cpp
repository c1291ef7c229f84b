/*
 * Builds triangle meshes for a box, sphere, cylinder, capsule and plane, plus small pose helpers.
 * BuildPrimitive makes each shape in a unit frame and then scales, rotates and moves every vertex.
 * Boxes and planes come from flat grids; the round shapes come from sweeping a profile of SRing
 * rows round the Y axis, with flat caps for the cylinder. All geometry goes through AddVertex,
 * which keeps positions, normals and uvs parallel, and AddTriangle, which picks each triangle's
 * winding from its vertex normals. GetPrimitiveCounts gives the sizes these builders produce, so
 * it must change whenever they do.
 */
#include "tools/assetlib/Primitives.h"

#include <algorithm>
#include <cmath>

namespace ModelKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// One row of a lathe profile: its radius from the Y axis, its height, the normal's radial and
// vertical parts, and the texture v for the whole row.
struct SRing
{
    float radius; // distance from the axis (0: a pole)
    float y;
    float normalRadial, normalY;
    float v;
};

// Adds a triangle wound the engine's way for the outward normals its vertices
// carry: the caller does not have to think about the winding of each shape.
void AddTriangle(SPrimitiveMesh& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    const SVector3 pa = mesh.positions[a], pb = mesh.positions[b], pc = mesh.positions[c];
    const SVector3 outward = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // The face normal from the cross product is compared with the sum of the three vertex normals,
    // times GetOutwardSign(). When they disagree, b and c swap, reversing the winding.
    if (Dot(Cross(pb - pa, pc - pa), outward) * GetOutwardSign() < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Appends to positions, normals and uvs together, so the three arrays stay the same length, and
// returns the new vertex's index.
uint32_t AddVertex(SPrimitiveMesh& mesh, SVector3 p, SVector3 n, float u, float v)
{
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(SVector2{u, v});
    return uint32_t(mesh.positions.size() - 1);
}

// A grid of n x n quads centred on centre, spanning the unit along axisU and
// axisV, all with one normal.
void AddGrid(SPrimitiveMesh& mesh, SVector3 centre, SVector3 axisU, SVector3 axisV, SVector3 normal,
             uint32_t n)
{
    const uint32_t first = uint32_t(mesh.positions.size());
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i)
        {
            // u and v run 0..1 across the grid; n is at least 1 because BuildPrimitive clamps it.
            float u = float(i) / n, v = float(j) / n;
            AddVertex(mesh, centre + axisU * (u - 0.5f) + axisV * (v - 0.5f), normal, u, v);
        }
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            // Vertices are stored row by row, n + 1 per row: a and b are neighbours in row j, and
            // d and c are the vertices next to them in row j + 1. For n = 2, the first quad is a
            // 0, b 1, c 4, d 3.
            uint32_t a = first + j * (n + 1) + i, b = a + 1, c = b + n + 1, d = a + n + 1;
            AddTriangle(mesh, a, b, c);
            AddTriangle(mesh, a, c, d);
        }
}

// Sweeps a profile (top to bottom) around the Y axis. Pole rows (radius 0)
// get one vertex per segment so that no triangle is degenerate; the other
// rows repeat their first vertex at u = 1 for the texture seam.
void AddLathe(SPrimitiveMesh& mesh, const std::vector<SRing>& rings, uint32_t segments)
{
    std::vector<uint32_t> rowStart;
    for (const SRing& ring : rings)
    {
        rowStart.push_back(uint32_t(mesh.positions.size()));
        // Exact comparison: the builders set pole radii to exactly 0.0f.
        const bool pole = ring.radius == 0.0f;
        const uint32_t count = pole ? segments : segments + 1;
        for (uint32_t s = 0; s < count; ++s)
        {
            // Pole vertices sit at half-steps of u, each between two columns of the neighbouring
            // row, so each pole triangle gets its own texture apex.
            const float u = (float(s) + (pole ? 0.5f : 0.0f)) / float(segments);
            const float angle = 2.0f * kPi * u;
            const float c = std::cos(angle), sn = std::sin(angle);
            AddVertex(mesh, V3(ring.radius * c, ring.y, ring.radius * sn),
                      Normalize(V3(ring.normalRadial * c, ring.normalY, ring.normalRadial * sn)), u, ring.v);
        }
    }
    for (size_t k = 0; k + 1 < rings.size(); ++k)
    {
        const bool topPole = rings[k].radius == 0.0f, bottomPole = rings[k + 1].radius == 0.0f;
        for (uint32_t s = 0; s < segments; ++s)
        {
            // a and b are neighbours in row k, and d and c are the matching vertices in the next
            // row. Next to a pole, the pole vertex s is a or d, and one triangle covers the
            // segment.
            uint32_t a = rowStart[k] + s, b = a + 1, d = rowStart[k + 1] + s, c = d + 1;
            if (topPole)
                AddTriangle(mesh, a, c, d);
            else if (bottomPole)
                AddTriangle(mesh, a, b, d);
            else
            {
                AddTriangle(mesh, a, b, c);
                AddTriangle(mesh, a, c, d);
            }
        }
    }
}

// A flat disc facing up (+1) or down (-1) at height y, radius 0.5.
void AddCap(SPrimitiveMesh& mesh, float y, float facing, uint32_t segments)
{
    const SVector3 normal = V3(0, facing, 0);
    const uint32_t centre = AddVertex(mesh, V3(0, y, 0), normal, 0.5f, 0.5f);
    for (uint32_t s = 0; s <= segments; ++s)
    {
        const float angle = 2.0f * kPi * float(s) / float(segments);
        const float c = std::cos(angle), sn = std::sin(angle);
        // The rim repeats its first vertex at s = segments for the texture seam. v is mirrored for
        // the downward cap, so its texture reads the same way round when seen from below.
        AddVertex(mesh, V3(0.5f * c, y, 0.5f * sn), normal, 0.5f + 0.5f * c, 0.5f + 0.5f * sn * facing);
    }
    for (uint32_t s = 0; s < segments; ++s)
        AddTriangle(mesh, centre, centre + 1 + s, centre + 2 + s);
}

void BuildBox(SPrimitiveMesh& mesh, uint32_t n)
{
    const SVector3 x = V3(1, 0, 0), y = V3(0, 1, 0), z = V3(0, 0, 1);
    // normal, u axis, v axis: v runs up the sides, u along each face.
    const SVector3 faces[6][3] = {{x, z * -1, y}, {x * -1, z, y}, {y, x, z * -1},
                                  {y * -1, x, z}, {z, x, y},      {z * -1, x * -1, y}};
    for (const auto& face : faces)
        AddGrid(mesh, face[0] * 0.5f, face[1], face[2], face[0], n);
}

void BuildSphere(SPrimitiveMesh& mesh, uint32_t n)
{
    // 4n rows from pole to pole and 8n segments, with radius 0.5. For n = 1 that gives 43 vertices
    // and 48 triangles.
    const uint32_t rings = 4 * n;
    std::vector<SRing> profile;
    for (uint32_t k = 0; k <= rings; ++k)
    {
        const float phi = kPi * float(k) / float(rings);
        // The first and last rows are forced to exactly 0, because sin(pi) in float is not exactly
        // 0 and AddLathe only treats an exact 0 as a pole.
        float s = k == 0 || k == rings ? 0.0f : std::sin(phi);
        // On a sphere the normal points the same way as the position, so (s, cos) serves for both.
        // v runs from 1 at the top to 0 at the bottom.
        profile.push_back({0.5f * s, 0.5f * std::cos(phi), s, std::cos(phi), 1.0f - float(k) / float(rings)});
    }
    AddLathe(mesh, profile, 8 * n);
}

void BuildCylinder(SPrimitiveMesh& mesh, uint32_t n)
{
    std::vector<SRing> profile;
    for (uint32_t k = 0; k <= n; ++k)
    {
        const float t = float(k) / float(n);
        // n + 1 rings from y 0.5 down to -0.5, all with horizontal normals. The caps added after
        // have their own vertices, so the rim edge stays hard.
        profile.push_back({0.5f, 0.5f - t, 1.0f, 0.0f, 1.0f - t});
    }
    AddLathe(mesh, profile, 8 * n);
    AddCap(mesh, 0.5f, 1.0f, 8 * n);
    AddCap(mesh, -0.5f, -1.0f, 8 * n);
}

// Unit caps (radius and height 1) around a body of half-length halfBody;
// the caller scales the result.
void BuildCapsule(SPrimitiveMesh& mesh, uint32_t n, float halfBody)
{
    // Hemispheres of radius 1 centred at plus and minus halfBody, with the profile running from
    // the top pole to the bottom pole. v maps y from -(halfBody + 1) to halfBody + 1 onto 0..1.
    const uint32_t capRings = 2 * n;
    const float total = 2.0f * (halfBody + 1.0f);
    std::vector<SRing> profile;
    auto ring = [&](float radius, float y, float nr, float ny) {
        profile.push_back({radius, y, nr, ny, (y + halfBody + 1.0f) / total});
    };
    for (uint32_t k = 0; k <= capRings; ++k)
    {
        const float phi = 0.5f * kPi * float(k) / float(capRings);
        // Pole and equator values are set exactly, so the pole is detected and the equator ring
        // has radius 1 with a horizontal normal.
        const float s = k == 0 ? 0.0f : (k == capRings ? 1.0f : std::sin(phi));
        const float c = k == capRings ? 0.0f : std::cos(phi);
        ring(s, halfBody + c, s, c);
    }
    const bool body = halfBody > 1e-6f;
    // Only body rings 1 to n - 1 are added, because the caps' equator rings are the body's ends.
    if (body)
        for (uint32_t k = 1; k < n; ++k)
            ring(1.0f, halfBody - 2.0f * halfBody * float(k) / float(n), 1.0f, 0.0f);
    // Without a body, the bottom cap skips its equator ring, which would coincide with the top
    // cap's. With a body, the rows total (2n + 1) + (n - 1) + (2n + 1) = 5n + 1, as
    // GetPrimitiveCounts expects.
    for (uint32_t k = body ? 0 : 1; k <= capRings; ++k)
    {
        const float phi = 0.5f * kPi + 0.5f * kPi * float(k) / float(capRings);
        const float s = k == capRings ? 0.0f : (k == 0 ? 1.0f : std::sin(phi));
        const float c = k == 0 ? 0.0f : std::cos(phi);
        ring(s, -halfBody + c, s, c);
    }
    AddLathe(mesh, profile, 8 * n);
}

void BuildPlane(SPrimitiveMesh& mesh, uint32_t n)
{
    // Flat n x n grid in the XZ plane at y 0, facing +Y, with v running towards -Z.
    AddGrid(mesh, V3(0, 0, 0), V3(1, 0, 0), V3(0, 0, -1), V3(0, 1, 0), n);
}

float Positive(float v)
{
    // Replaces NaN, infinite, zero, negative or tiny sizes with 1e-6, so scaling never collapses
    // to zero and the inverse scale on normals never divides by zero.
    return std::isfinite(v) && v > 1e-6f ? v : 1e-6f;
}
} // namespace

SQuat QuatFromEulerDegrees(SVector3 degrees)
{
    auto axis = [](float angleDegrees, int which)
    {
        // Half the angle in radians for each single-axis quaternion; the three are multiplied as Z
        // * (Y * X) and then normalised.
        const float half = angleDegrees * kPi / 360.0f;
        SQuat q;
        q.w = std::cos(half);
        (which == 0 ? q.x : which == 1 ? q.y : q.z) = std::sin(half);
        return q;
    };
    return Normalize(axis(degrees.z, 2) * (axis(degrees.y, 1) * axis(degrees.x, 0)));
}

SPose ComposePose(const SPose& parent, const SPose& local)
{
    SPose out;
    // The child's position is rotated into the parent's frame and offset by the parent's position;
    // the rotations multiply with the parent first.
    out.position = parent.position + Rotate(parent.rotation, local.position);
    out.rotation = Normalize(parent.rotation * local.rotation);
    return out;
}

SPose InversePose(const SPose& pose)
{
    SPose out;
    // For a unit rotation the conjugate is its inverse. The position is the pose's own, rotated
    // back and negated, so ComposePose(InversePose(p), p) gives zero position and identity
    // rotation.
    out.rotation = Conjugate(pose.rotation);
    out.position = Rotate(out.rotation, pose.position) * -1.0f;
    return out;
}

SVector3 TransformPoint(const SPose& pose, SVector3 p)
{
    return pose.position + Rotate(pose.rotation, p);
}

bool ParsePrimitiveShape(const std::string& name, EPrimitiveShape* out)
{
    // Exact, case-sensitive match against the names GetPrimitiveShapeName gives for each value
    // from PRIMITIVE_BOX to PRIMITIVE_PLANE; out is untouched on failure.
    for (int s = PRIMITIVE_BOX; s <= PRIMITIVE_PLANE; ++s)
        if (name == GetPrimitiveShapeName(EPrimitiveShape(s)))
        {
            *out = EPrimitiveShape(s);
            return true;
        }
    return false;
}

const char* GetPrimitiveShapeName(EPrimitiveShape shape)
{
    switch (shape)
    {
    case PRIMITIVE_BOX:
        return "box";
    case PRIMITIVE_SPHERE:
        return "sphere";
    case PRIMITIVE_CYLINDER:
        return "cylinder";
    case PRIMITIVE_CAPSULE:
        return "capsule";
    case PRIMITIVE_PLANE:
        return "plane";
    }
    // Returned for any value outside the listed shapes.
    return "?";
}

SPrimitiveMesh BuildPrimitive(const SPrimitiveDesc& desc)
{
    // Subdivisions are clamped to 1..kMaxSubdivisions, the same range GetPrimitiveCounts uses.
    const uint32_t n = std::clamp<uint32_t>(desc.subdivisions, 1, kMaxSubdivisions);
    SVector3 size = V3(Positive(desc.size.x), Positive(desc.size.y), Positive(desc.size.z));
    SPrimitiveMesh mesh;
    // Every shape is made in a unit frame and scaled by 'scale'; normals take
    // the inverse scale, which keeps them exact for these affine images.
    SVector3 scale = size;
    switch (desc.shape)
    {
    case PRIMITIVE_BOX:
        BuildBox(mesh, n);
        break;
    case PRIMITIVE_SPHERE:
        BuildSphere(mesh, n);
        break;
    case PRIMITIVE_CYLINDER:
        BuildCylinder(mesh, n);
        break;
    case PRIMITIVE_PLANE:
        BuildPlane(mesh, n);
        // The plane lies flat at y 0, so its height is ignored; a scale of 1 also leaves its up
        // normal unchanged.
        scale.y = 1.0f;
        break;
    case PRIMITIVE_CAPSULE:
    {
        const float rx = size.x * 0.5f, rz = size.z * 0.5f, halfHeight = size.y * 0.5f;
        // The cap radius is the smallest of the two horizontal radii and half the height, and
        // halfBody is measured in cap radii. For size (1, 3, 1): rx is 0.5, cap is 0.5 and
        // halfBody is (1.5 - 0.5) / 0.5 = 2, so the unit capsule spans -3..3 and a scale of 0.5
        // maps it onto height 3. When the height is not greater than the smaller width, halfBody
        // is 0.
        const float cap = std::min(std::min(rx, rz), halfHeight);
        BuildCapsule(mesh, n, (halfHeight - cap) / cap);
        scale = V3(rx, cap, rz);
        break;
    }
    }
    const SQuat rotation = Normalize(desc.rotation);
    for (size_t i = 0; i < mesh.positions.size(); ++i)
    {
        const SVector3 p = mesh.positions[i], nrm = mesh.normals[i];
        // Scale, then rotate, then move. The rotation is normalised first, so a slightly off
        // quaternion does not also scale the mesh.
        mesh.positions[i] = desc.position + Rotate(rotation, V3(p.x * scale.x, p.y * scale.y, p.z * scale.z));
        mesh.normals[i] = Normalize(Rotate(rotation, V3(nrm.x / scale.x, nrm.y / scale.y, nrm.z / scale.z)));
    }
    return mesh;
}

void GetPrimitiveCounts(EPrimitiveShape shape, uint32_t subdivisions, uint32_t* vertices, uint32_t* triangles)
{
    const uint32_t n = std::clamp<uint32_t>(subdivisions, 1, kMaxSubdivisions);
    // s is the segment count the round shapes use.
    const uint32_t s = 8 * n;
    uint32_t v = 0, t = 0;
    switch (shape)
    {
    case PRIMITIVE_BOX:
        v = 6 * (n + 1) * (n + 1);
        t = 12 * n * n;
        break;
    case PRIMITIVE_PLANE:
        v = (n + 1) * (n + 1);
        t = 2 * n * n;
        break;
    case PRIMITIVE_SPHERE:
    {
        const uint32_t rings = 4 * n;
        // Two pole rows of s vertices plus rings - 1 other rows of s + 1. Each pole band has s
        // triangles and each other band 2s.
        v = 2 * s + (rings - 1) * (s + 1);
        t = 2 * s * (rings - 1);
        break;
    }
    case PRIMITIVE_CYLINDER:
        // n + 1 rows of s + 1 side vertices, plus two caps of one centre and s + 1 rim vertices
        // each; each cap adds s triangles.
        v = (n + 1) * (s + 1) + 2 * (s + 2);
        t = 2 * s * n + 2 * s;
        break;
    case PRIMITIVE_CAPSULE: // taller than wide, so that it has a body
    {
        // Of the rows - 1 bands, the two next to the poles have s triangles each and the rest have
        // 2s.
        const uint32_t rows = 5 * n + 1;
        v = 2 * s + (rows - 2) * (s + 1);
        t = 2 * s + (rows - 3) * 2 * s;
        break;
    }
    }
    if (vertices) *vertices = v;
    if (triangles) *triangles = t;
}

void AppendPrimitiveMesh(SPrimitiveMesh& dst, const SPrimitiveMesh& src)
{
    // src indices are shifted by dst's vertex count before appending: if dst held 24 vertices, src
    // index 0 becomes 24.
    const uint32_t base = uint32_t(dst.positions.size());
    dst.positions.insert(dst.positions.end(), src.positions.begin(), src.positions.end());
    dst.normals.insert(dst.normals.end(), src.normals.begin(), src.normals.end());
    dst.uvs.insert(dst.uvs.end(), src.uvs.begin(), src.uvs.end());
    for (uint32_t i : src.indices)
        dst.indices.push_back(base + i);
}
} // namespace ModelKit
