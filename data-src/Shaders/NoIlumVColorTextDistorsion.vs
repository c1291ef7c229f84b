// Textured distortion surface (unlit material types): unit 0 carries the
// surface's own texture, unit 1 the distortion map (second coordinate set),
// unit 2 the screen copy.
varying vec2 uvSurface;
varying vec2 uvDistortion;
varying vec4 screenPosition;

void main()
{
    gl_Position = ftransform();
    screenPosition = gl_Position;
    uvSurface = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
    uvDistortion = (gl_TextureMatrix[1] * gl_MultiTexCoord1).xy;
    gl_FrontColor = gl_Color;
}
