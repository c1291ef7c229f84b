// Full-screen pass: the quad's position as given, texture set 0 through unit 0's matrix.
varying vec2 uv;

void main()
{
    gl_Position = ftransform();
    uv = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
}
