// Engine side of the geometry buffers: creation, loading, the dynamic list,
// bindings and indexed drawing.

#include "engine/device/Engine.h"

namespace Engine
{
CVertexBuffer* CEngine::CreateVertexBuffer(uint32_t, uint32_t, bool) { return nullptr; }
CInterleavedVertexBuffer* CEngine::CreateInterleavedVertexBuffer(uint32_t, uint32_t, bool) { return nullptr; }
CIndexBuffer* CEngine::CreateIndexBuffer(uint32_t, uint32_t, uint32_t, bool) { return nullptr; }
CPrimitiveBuffer* CEngine::CreatePrimitiveBuffer(uint32_t, uint32_t, uint32_t, bool) { return nullptr; }
CVertexBuffer* CEngine::LoadVertexBuffer(IFile*) { return nullptr; }
CIndexBuffer* CEngine::LoadIndexBuffer(IFile*) { return nullptr; }
CPrimitiveBuffer* CEngine::LoadPrimitiveBuffer(IFile*) { return nullptr; }
void CEngine::DestroyBuffer(IBuffer*) {}
void CEngine::SetVertexBuffers(IBuffer*, IBuffer*) {}
void CEngine::DrawIndexed(CIndexBuffer*) {}
void CEngine::DrawPrimitiveBuffer(CPrimitiveBuffer*) {}
void CEngine::ReleaseBufferBindings() {}
void CEngine::ResetDynamicBuffers() {}
} // namespace Engine
