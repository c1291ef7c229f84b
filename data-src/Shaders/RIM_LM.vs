// Rim pass over lightmapped surfaces: as RIM.vs, plus the lightmap
// coordinates (second set through the lightmap generator's matrix, unit 1 for
// single-stage types).
varying vec3 normal;
varying vec3 toEye;
varying vec2 uv0;
varying vec2 uvLightmap;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    normal = gl_NormalMatrix * gl_Normal;
    toEye = -eye.xyz;
    uv0 = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
    uvLightmap = (gl_TextureMatrix[1] * gl_MultiTexCoord1).xy;
}
