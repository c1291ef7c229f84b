// Projected shadow receiver: the projector's view-projection (times the
// current world matrix) places each vertex in the shadow texture on unit 0.
uniform mat4 shadow_proj_matrix;
uniform vec4 shadow_dir;
varying vec4 shadowPosition;
varying float facing;

void main()
{
    gl_Position = ftransform();
    shadowPosition = shadow_proj_matrix * gl_Vertex;
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    // Only faces turned towards the projector receive its shadow.
    facing = clamp(dot(n, -normalize(shadow_dir.xyz)) * 4.0, 0.0, 1.0);
}
