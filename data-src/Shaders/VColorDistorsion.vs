// Distortion surface (lit material types): the surface texture on unit 0
// bends the view of the frame behind it, read from the screen copy on unit 1.
varying vec2 uvSurface;
varying vec4 screenPosition;

void main()
{
    gl_Position = ftransform();
    screenPosition = gl_Position;
    uvSurface = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
    gl_FrontColor = gl_Color;
}
