// Rim (fresnel) pass: drawn a second time over lit surfaces, added to the frame.
varying vec3 normal;
varying vec3 toEye;
varying vec2 uv0;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    normal = gl_NormalMatrix * gl_Normal;
    toEye = -eye.xyz;
    uv0 = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
}
