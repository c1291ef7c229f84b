// Separable 9-tap blur, vertical pass: the centre and four taps on each
// side along one axis. vOffsets1 holds the steps to one side, vOffsets2 to
// the other (in texture coordinates); Blur.fs weights them.
uniform vec4 vOffsets1;
uniform vec4 vOffsets2;
varying vec2 centre;
varying vec4 tapsNear; // taps 1 and 2 before the centre (xy, zw)
varying vec4 tapsFar;  // taps 3 and 4 before the centre
varying vec4 tapsNear2; // taps 1 and 2 after the centre
varying vec4 tapsFar2;  // taps 3 and 4 after the centre

vec2 Along(float offset)
{
    return vec2(0.0, offset);
}

void main()
{
    gl_Position = ftransform();
    centre = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
    tapsNear = vec4(centre + Along(vOffsets1.x), centre + Along(vOffsets1.y));
    tapsFar = vec4(centre + Along(vOffsets1.z), centre + Along(vOffsets1.w));
    tapsNear2 = vec4(centre + Along(vOffsets2.x), centre + Along(vOffsets2.y));
    tapsFar2 = vec4(centre + Along(vOffsets2.z), centre + Along(vOffsets2.w));
}
